// pellitrane: converts Notes mail databases (NSF stores) into MBOX,
// iCalendar, vCard and group files from the command line.
#include <malloc.h>

#include <csignal>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/lotus_notes_app.h"
#include "app/version_text.h"
#include "cli/commands.h"
#include "cli/help_format.h"
#include "cli/unknown_options.h"
#include "sys/local_time_zone.h"

int main(int argc, char** argv) {
  // Each message with a large attachment needs buffers of several
  // megabytes. By default glibc maps such buffers fresh and hands them back
  // on free, so every message faults its memory in again page by page; keep
  // them in the heap and reuse them instead (peak memory stays the same).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // A closed standard output (`pellitrane convert ... | head`) must not end
  // a run half way: printing fails quietly and the run finishes.
  std::signal(SIGPIPE, SIG_IGN);
  sys::ReadLocalTimeZoneOnce();

  CLI::App parser{std::string(app::kProductTitle) +
                      ": converts Notes mail databases into MBOX, iCalendar, vCard "
                      "and group files.",
                  "pellitrane"};
  parser.set_version_flag("--version", app::VersionText("pellitrane"));
  parser.require_subcommand(1);
  parser.footer("Run `pellitrane COMMAND --help` for the options of one command.");

  int exit_status = cli::kExitOk;
  cli::AddVersionCommand(parser, exit_status);
  cli::AddMkdbCommand(parser, exit_status);
  cli::AddImportDxlCommand(parser, exit_status);
  cli::AddConvertCommand(parser, exit_status);
  cli::AddScanCommand(parser, exit_status);
  cli::AddListCommand(parser, exit_status);
  cli::AddReportCommand(parser, exit_status);
  cli::AddCheckCommand(parser, exit_status);

  cli::UseHelpFormatter(parser, cli::HelpWidth());

  if (argc < 2) {
    std::cerr << cli::ShortUsage(parser);
    return cli::kExitUsage;
  }
  if (argv[1][0] != '-') {
    bool known = false;
    std::string commands;
    for (const CLI::App* command : parser.get_subcommands({})) {
      known = known || command->get_name() == argv[1];
      commands += (commands.empty() ? "" : ", ") + command->get_name();
    }
    if (!known) {
      std::cerr << "pellitrane: unknown command \"" << argv[1] << "\"; the commands are "
                << commands << ".\nRun `pellitrane --help` for more.\n";
      return cli::kExitUsage;
    }
  }
  try {
    parser.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return parser.exit(e);  // --help, --version
    // Name the command whose options were wrong, and an option it does not
    // have before anything the parser missed because of it.
    const CLI::App* command = &parser;
    std::string name = "pellitrane";
    int first = 1;
    for (const CLI::App* sub : parser.get_subcommands()) {
      command = sub;
      name += " " + sub->get_name();
      ++first;
    }
    const std::vector<cli::UnknownOption> unknown =
        cli::FindUnknownOptions(*command, std::vector<std::string>(argv + first, argv + argc));
    if (unknown.empty()) std::cerr << name << ": " << e.what() << "\n";
    for (const cli::UnknownOption& option : unknown)
      std::cerr << name << ": " << cli::UnknownOptionText(option) << "\n";
    std::cerr << "Run `" << name << " --help` for its options.\n";
    return cli::kExitUsage;
  }
  return exit_status;
}
