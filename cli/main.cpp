// pellitrane: converts Notes mail databases (NSF stores) into MBOX,
// iCalendar, vCard and group files from the command line.
#include <malloc.h>

#include <csignal>

#include <CLI/CLI.hpp>

#include "app/lotus_notes_app.h"
#include "cli/commands.h"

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

  CLI::App parser{std::string(app::kProductTitle) +
                      ": converts Notes mail databases into MBOX, iCalendar, vCard "
                      "and group files.",
                  "pellitrane"};
  parser.set_version_flag("--version", std::string(app::kProductTitle) + " " + PELLITRANE_VERSION);
  parser.require_subcommand(1);
  parser.footer("Run `pellitrane COMMAND --help` for the options of one command.");

  int exit_status = cli::kExitOk;
  cli::AddVersionCommand(parser, exit_status);
  cli::AddMkdbCommand(parser, exit_status);
  cli::AddConvertCommand(parser, exit_status);
  cli::AddScanCommand(parser, exit_status);
  cli::AddListCommand(parser, exit_status);

  try {
    parser.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = parser.exit(e);
    return rc == 0 ? cli::kExitOk : cli::kExitUsage;
  }
  return exit_status;
}
