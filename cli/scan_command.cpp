// `pellitrane scan NSF`: the preview scan, printed as the folder tree that
// the preview window shows (tick marks and picture numbers).
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/printed_folder_tree.h"
#include "cli/terminal.h"
#include "engine/job_runner.h"

namespace cli {
namespace {

// With --verbose each status text goes to standard error as one line with CR and LF removed;
// otherwise the texts are dropped.
class PrintedStatus : public engine::StatusLine {
 public:
  explicit PrintedStatus(bool verbose) : verbose_(verbose) {}
  void SetStatus(const std::string& text) override {
    if (!verbose_) return;
    std::string line;
    for (char c : text)
      if (c != '\r' && c != '\n') line += c;
    std::cerr << line << "\n";
  }

 private:
  bool verbose_;
};

// StartPreviewScan then Wait runs the scan to its end, so the tree is whole before it is printed.
int RunScan(const std::string& nsf, const std::string& log_dir, bool verbose) {
  app::CLotusNotesApp& app = app::TheApp();
  // A scan only looks: it leaves a run log only where one is asked for.
  engine::RunLog log(app);
  if (!log_dir.empty()) {
    app.LogFolder = log_dir;
    log.OpenRunLog();
  }

  std::error_code ec;
  // If making the path absolute fails, ec is set and the scan below gets the name as given.
  std::string path = std::filesystem::absolute(nsf, ec).lexically_normal().string();
  PrintedFolderTree tree;
  PrintedStatus status(verbose);
  // No redraw, width 80, Quiet unless verbose: counted problems and message boxes still print,
  // progress lines do not.
  TerminalProgress messages(std::cerr, std::cerr,
                            {false, 80, verbose ? Verbosity::Verbose : Verbosity::Quiet, {}, {}});
  engine::JobHost host;
  host.Prompter = &messages;
  host.Tree = &tree;
  host.Status = &status;
  engine::JobRunner runner(app);
  runner.StartPreviewScan(ec ? nsf : path, std::move(host));
  runner.Wait();
  tree.Print(std::cout);
  log.Close();
  // Any error the app counted during the scan is reported as an unopenable database, after the
  // tree has been printed.
  if (app.TotalErrors != 0) {
    std::cerr << "pellitrane scan: " << nsf << ": the database cannot be opened.\n";
    return kExitRunErrors;
  }
  return kExitOk;
}

}  // namespace

void AddScanCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand(
      "scan", "Show a database's folders as the preview tree: [x] ticked, picture numbers");
  // Shared pointers keep the option values alive for the callback, which runs after parsing.
  auto nsf = std::make_shared<std::string>();
  auto log_dir = std::make_shared<std::string>();
  auto verbose = std::make_shared<bool>(false);
  cmd->add_option("NSF", *nsf, "The database (NSF store) to scan")->type_name("")->required();
  cmd->add_option("--log-dir", *log_dir, "Write a run log of the scan into this folder")
      ->type_name("DIR");
  cmd->add_flag("-v,--verbose", *verbose, "Show the scan's status lines");
  cmd->callback(
      [&exit_status, nsf, log_dir, verbose] { exit_status = RunScan(*nsf, *log_dir, *verbose); });
}

}  // namespace cli
