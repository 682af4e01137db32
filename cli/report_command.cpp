// `pellitrane report DIR...`: one summary of the run logs (and their
// problems reports) under the given folders, per share of a list converted
// with --shard and in total, so that the runs of many machines can be
// checked at once.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <tuple>

#include "cli/commands.h"
#include "cli/run_log_summary.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// The run logs below `folder`, without following links to other folders.
bool FindRunLogs(const std::string& folder, std::vector<std::string>& logs, std::string& message) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    message = folder + (fs::exists(folder, error) ? " is not a folder." : " does not exist.");
    return false;
  }
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("Pellitrane_log_", 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".txt") == 0 && it->is_regular_file(error))
      logs.push_back(it->path().string());
  }
  if (error) {
    message = "the folder " + folder + " cannot be read: " + error.message() + ".";
    return false;
  }
  return true;
}

// The counts of one share, or of all.
struct Tally {
  size_t Logs = 0, StoppedLogs = 0, IncompleteLogs = 0;
  size_t Finished = 0, NotFinished = 0, Skips = 0;
  std::uint64_t Documents = 0, Warnings = 0, Errors = 0, ProblemRows = 0;

  std::string Text() const {
    std::string text = std::to_string(Logs) + (Logs == 1 ? " run log" : " run logs");
    if (StoppedLogs) text += " (" + std::to_string(StoppedLogs) + " stopped)";
    if (IncompleteLogs) text += " (" + std::to_string(IncompleteLogs) + " without totals)";
    text += "; databases: " + std::to_string(Finished) + " converted, " +
            std::to_string(NotFinished) + " not finished, " + std::to_string(Skips) +
            " skipped (already converted); documents written: " + std::to_string(Documents) +
            "; warnings: " + std::to_string(Warnings) + ", errors: " + std::to_string(Errors) +
            "; problem rows: " + std::to_string(ProblemRows);
    return text;
  }
};

std::string ShardName(const std::string& shard) {
  return shard.empty() ? "Runs without --shard" : "Shard " + shard;
}

int RunReport(const std::vector<std::string>& folders) {
  std::vector<std::string> paths;
  for (const std::string& folder : folders) {
    std::string message;
    if (!FindRunLogs(folder, paths, message)) {
      std::cerr << "pellitrane report: " << message << "\n";
      return kExitUsage;
    }
  }
  std::vector<RunLogSummary> logs;
  bool unreadable = false;
  for (const std::string& path : paths) {
    RunLogSummary summary;
    std::string message;
    if (!ReadRunLogSummary(path, summary, message)) {
      std::cerr << "pellitrane report: " << message << "\n";
      unreadable = true;
    } else if (!summary.Converts) {
      // A scan's log, or a session that converted nothing.
      std::cout << "Left out (no conversion in it): " << path << "\n";
    } else {
      logs.push_back(std::move(summary));
    }
  }
  if (logs.empty()) {
    std::cerr << "pellitrane report: no run log of a conversion (Pellitrane_log_*.txt) under the "
                 "given folders.\n";
    return kExitUsage;
  }
  // Oldest first, so that a database's last conversion decides its state.
  // Runs begun in the same second (a run stopped at once and resumed) are
  // told apart by when their logs were last written.
  std::map<std::string, fs::file_time_type> written;
  for (const RunLogSummary& log : logs) {
    std::error_code ec;
    written[log.Path] = fs::last_write_time(log.Path, ec);
  }
  std::sort(logs.begin(), logs.end(), [&written](const RunLogSummary& a, const RunLogSummary& b) {
    return std::tie(a.Start, written[a.Path], a.Path) < std::tie(b.Start, written[b.Path], b.Path);
  });

  std::map<std::string, Tally> shards;
  Tally total;
  for (const RunLogSummary& log : logs) {
    for (Tally* tally : {&shards[log.Shard], &total}) {
      ++tally->Logs;
      if (log.Stopped) ++tally->StoppedLogs;
      if (!log.Warnings || !log.Errors) ++tally->IncompleteLogs;
      tally->Warnings += log.Warnings.value_or(0);
      tally->Errors += log.Errors.value_or(0);
      tally->ProblemRows += log.ProblemRows.value_or(0);
    }
    if (!log.ProblemRows)
      std::cout << "No problems report beside " << log.Path << "\n";
    else if (log.Warnings && log.Errors && *log.ProblemRows != *log.Warnings + *log.Errors)
      std::cout << "The problems report of " << log.Path << " has " << *log.ProblemRows
                << " rows for " << *log.Warnings << " warnings and " << *log.Errors
                << " errors\n";
  }

  // Each database counts once: its last conversion says whether it is
  // finished and how many documents it wrote; a skip keeps what came before.
  struct Latest {
    const DatabaseInLog* Conversion = nullptr;
    std::string Shard;
  };
  std::map<std::string, Latest> databases;
  for (const RunLogSummary& log : logs)
    for (const DatabaseInLog& database : log.Databases) {
      Latest& latest = databases[database.Path];
      if (database.Skipped) {
        ++shards[log.Shard].Skips;
        ++total.Skips;
        if (!latest.Conversion) latest.Shard = log.Shard;
        continue;
      }
      latest = {&database, log.Shard};
    }
  std::vector<std::string> not_finished;
  for (const auto& [path, latest] : databases) {
    if (!latest.Conversion) continue;  // finished by a run whose log is not here
    for (Tally* tally : {&shards[latest.Shard], &total}) {
      (latest.Conversion->Finished ? tally->Finished : tally->NotFinished)++;
      tally->Documents += latest.Conversion->DocumentsWritten;
    }
    if (!latest.Conversion->Finished) not_finished.push_back(path);
  }

  for (const auto& [shard, tally] : shards)
    std::cout << ShardName(shard) << ": " << tally.Text() << "\n";
  std::cout << "Total: " << total.Text() << "\n";
  for (const std::string& path : not_finished)
    std::cout << "Not finished (stopped, failed or with errors): " << path << "\n";
  const bool clean = total.Errors == 0 && total.IncompleteLogs == 0 && not_finished.empty() &&
                     !unreadable;
  return clean ? kExitOk : kExitRunErrors;
}

}  // namespace

void AddReportCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand(
      "report", "Merge the summaries of the run logs and problems reports under the given "
                "folders (of one or many runs, e.g. the shares of --shard)");
  auto folders = std::make_shared<std::vector<std::string>>();
  cmd->add_option("DIR", *folders, "Folders holding run logs (searched with their subfolders)")
      ->type_name("")
      ->required();
  cmd->footer(
      "Each database counts once, as its last conversion left it. Exit status: 0 when no run "
      "counted an error and every database is finished, 1 otherwise, 2 when a folder cannot "
      "be read or holds no run log.");
  cmd->callback([&exit_status, folders] { exit_status = RunReport(*folders); });
}

}  // namespace cli
