// `pellitrane version`: the program's name and version, as --version prints.
#include <iostream>

#include "app/lotus_notes_app.h"
#include "cli/commands.h"

namespace cli {

void AddVersionCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand("version", "Show the program's version");
  cmd->callback([&exit_status] {
    std::cout << app::kProductTitle << " " << PELLITRANE_VERSION << "\n";
    exit_status = kExitOk;
  });
}

}  // namespace cli
