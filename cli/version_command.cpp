// `pellitrane version`: the program's name, version, copyright and
// licence, as --version prints them.
#include <iostream>

#include "app/version_text.h"
#include "cli/commands.h"

namespace cli {

void AddVersionCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand("version", "Show the program's version");
  cmd->callback([&exit_status] {
    std::cout << app::VersionText("pellitrane") << "\n";
    exit_status = kExitOk;
  });
}

}  // namespace cli
