// `pellitrane report DIR...`: whether the migration is done, in its first
// line (every database converted, or which are not and which no run
// reached), then one summary of the run logs (and their problems reports)
// under the given folders, per share of a list converted with --shard and
// in total, so that the runs of many machines can be checked at once.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/file_list.h"
#include "cli/run_log_summary.h"
#include "cli/shard.h"
#include "engine/finished_marker.h"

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
  // A log without its closing totals is of a run that was killed or
  // stopped: it counts as stopped, not as a fault.
  size_t Logs = 0, StoppedLogs = 0;
  size_t Finished = 0, NotFinished = 0, Skips = 0;
  std::uint64_t Documents = 0, Warnings = 0, Errors = 0, ProblemRows = 0;

  std::string Text() const {
    std::string text = std::to_string(Logs) + (Logs == 1 ? " run log" : " run logs");
    if (StoppedLogs) text += " (" + std::to_string(StoppedLogs) + " stopped)";
    text += "; databases: " + std::to_string(Finished) + " converted, " +
            std::to_string(NotFinished) + " not finished, " + std::to_string(Skips) +
            " skipped (already converted); documents written: " + std::to_string(Documents) +
            "; warnings: " + std::to_string(Warnings) + ", errors: " + std::to_string(Errors) +
            "; problem rows: " + std::to_string(ProblemRows);
    return text;
  }

  nlohmann::ordered_json Json() const {
    return {{"run_logs", Logs},           {"stopped_run_logs", StoppedLogs},
            {"converted", Finished},      {"not_finished", NotFinished},
            {"skipped", Skips},           {"documents_written", Documents},
            {"warnings", Warnings},       {"errors", Errors},
            {"problem_rows", ProblemRows}};
  }
};

std::string ShardName(const std::string& shard) {
  return shard.empty() ? "Runs without --shard" : "Shard " + shard;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The databases whose finished-marker in a destination of the logs names
// them and whose outputs it lists are all still there, by ShareKey. The
// marker, not a log line, says a database is converted: outputs deleted or
// cut since are not.
std::set<std::string> ConvertedByMarkers(const std::vector<RunLogSummary>& logs) {
  std::set<std::string> destinations, converted;
  for (const RunLogSummary& log : logs)
    if (!log.Destination.empty()) destinations.insert(log.Destination);
  for (const std::string& destination : destinations) {
    std::error_code error;
    for (fs::directory_iterator it(destination, error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_directory(error) || it->is_symlink(error)) continue;
      const std::string folder = it->path().string() + "/";
      const std::optional<engine::FinishedMarker> marker = engine::ReadFinishedMarker(folder);
      if (marker && marker->Outputs && engine::MissingOutput(folder, *marker).empty())
        converted.insert(ShareKey(marker->Database));
    }
  }
  return converted;
}

// What the report says first: whether every database is converted.
struct Verdict {
  size_t Databases = 0, Converted = 0;
  std::vector<std::string> NotConverted;  // met by a run, not converted
  std::vector<std::string> NeverReached;  // in the list, met by no run
  bool AllConverted() const { return Databases > 0 && Converted == Databases; }

  std::string Text() const {
    if (AllConverted())
      return Databases == 1 ? "The database is converted."
                            : "All " + std::to_string(Databases) + " databases converted.";
    std::string text =
        std::to_string(Converted) + " of " + std::to_string(Databases) + " converted";
    if (!NotConverted.empty()) text += "; not converted: " + JoinNames(NotConverted);
    if (!NeverReached.empty()) text += "; never reached: " + JoinNames(NeverReached);
    return text + ".";
  }
};

// The run logs under `folders` and the databases of the list file; false,
// with the reason printed, when a folder or the list cannot be read.
bool ReadInputs(const std::vector<std::string>& folders, const std::string& list,
                std::vector<std::string>& paths, std::vector<std::string>& listed) {
  for (const std::string& folder : folders) {
    std::string message;
    if (!FindRunLogs(folder, paths, message)) {
      std::cerr << "pellitrane report: " << message << "\n";
      return false;
    }
  }
  if (!list.empty()) {
    std::string message;
    if (!ReadFileList(list, std::cin, ListSeparator::Line, listed, message)) {
      std::cerr << "pellitrane report: " << message << "\n";
      return false;
    }
  }
  return true;
}

// The summaries of the logs that convert, oldest first, so that a
// database's last conversion decides its state. Runs begun in the same
// second (a run stopped at once and resumed) are told apart by when their
// logs were last written. A log that cannot be read is printed and sets
// `unreadable`; one that converts nothing goes into `notes`.
std::vector<RunLogSummary> ReadConversions(const std::vector<std::string>& paths,
                                           std::vector<std::string>& notes, bool& unreadable) {
  std::vector<RunLogSummary> logs;
  for (const std::string& path : paths) {
    RunLogSummary summary;
    std::string message;
    if (!ReadRunLogSummary(path, summary, message)) {
      std::cerr << "pellitrane report: " << message << "\n";
      unreadable = true;
    } else if (!summary.Converts) {
      // A scan's log, or a session that converted nothing.
      notes.push_back("Left out (no conversion in it): " + path);
    } else {
      logs.push_back(std::move(summary));
    }
  }
  std::map<std::string, fs::file_time_type> written;
  for (const RunLogSummary& log : logs) {
    std::error_code ec;
    written[log.Path] = fs::last_write_time(log.Path, ec);
  }
  std::sort(logs.begin(), logs.end(), [&written](const RunLogSummary& a, const RunLogSummary& b) {
    return std::tie(a.Start, written[a.Path], a.Path) < std::tie(b.Start, written[b.Path], b.Path);
  });
  return logs;
}

// Each log's counts into its share's tally and the total; a problems
// report missing or of the wrong length goes into `notes`.
void TallyLogs(const std::vector<RunLogSummary>& logs, std::map<std::string, Tally>& shards,
               Tally& total, std::vector<std::string>& notes) {
  for (const RunLogSummary& log : logs) {
    for (Tally* tally : {&shards[log.Shard], &total}) {
      ++tally->Logs;
      if (log.Stopped || !log.Warnings || !log.Errors) ++tally->StoppedLogs;
      tally->Warnings += log.Warnings.value_or(0);
      tally->Errors += log.Errors.value_or(0);
      tally->ProblemRows += log.ProblemRows.value_or(0);
    }
    if (!log.ProblemRows)
      notes.push_back("No problems report beside " + log.Path);
    else if (log.Warnings && log.Errors && *log.ProblemRows != *log.Warnings + *log.Errors)
      notes.push_back("The problems report of " + log.Path + " has " +
                      std::to_string(*log.ProblemRows) + " rows for " +
                      std::to_string(*log.Warnings) + " warnings and " +
                      std::to_string(*log.Errors) + " errors");
  }
}

// What the runs tell of one database.
struct Latest {
  std::string Name;  // as the first run that met it named it
  const DatabaseInLog* Conversion = nullptr;
  std::string Shard;
  bool Converted = false;
};

// Each database once, by its real path however a run spelled it, in the
// order the runs met them (`met`): its last conversion says how many
// documents it wrote; a skip keeps what came before. It is converted when
// its finished-marker says so; a log that names no destination (of an
// older version) is taken at its word. Skips are counted into the tallies.
std::map<std::string, Latest> LatestOfEachDatabase(const std::vector<RunLogSummary>& logs,
                                                   std::map<std::string, Tally>& shards,
                                                   Tally& total, std::vector<std::string>& met) {
  const std::set<std::string> marked = ConvertedByMarkers(logs);
  std::map<std::string, Latest> databases;
  for (const RunLogSummary& log : logs)
    for (const DatabaseInLog& database : log.Databases) {
      const std::string key = ShareKey(database.Path);
      auto [at, first] = databases.try_emplace(key);
      Latest& latest = at->second;
      if (first) {
        latest.Name = database.Path;
        met.push_back(key);
      }
      if (log.Destination.empty() && (database.Skipped || database.Finished))
        latest.Converted = true;
      if (marked.count(key)) latest.Converted = true;
      if (database.Skipped) {
        ++shards[log.Shard].Skips;
        ++total.Skips;
        if (!latest.Conversion) latest.Shard = log.Shard;
        continue;
      }
      latest.Conversion = &database;
      latest.Shard = log.Shard;
    }
  return databases;
}

// The report as one JSON object.
void PrintJson(const Verdict& verdict, bool unreadable, const std::map<std::string, Tally>& shards,
               const Tally& total, const std::vector<std::string>& notes) {
  nlohmann::ordered_json object = {{"verdict", verdict.Text()},
                                   {"all_converted", verdict.AllConverted()},
                                   {"databases", verdict.Databases},
                                   {"converted", verdict.Converted},
                                   {"not_converted", verdict.NotConverted},
                                   {"never_reached", verdict.NeverReached},
                                   {"unreadable_run_logs", unreadable},
                                   {"shares", nlohmann::ordered_json::array()},
                                   {"total", total.Json()},
                                   {"notes", notes}};
  for (const auto& [shard, tally] : shards) {
    nlohmann::ordered_json share = {{"shard", shard}};
    share.update(tally.Json());
    object["shares"].push_back(std::move(share));
  }
  std::cout << object.dump(2) << "\n";
}

int RunReport(const std::vector<std::string>& folders, const std::string& list, bool json) {
  std::vector<std::string> paths;
  std::vector<std::string> listed;
  if (!ReadInputs(folders, list, paths, listed)) return kExitUsage;
  // Lines about single logs, printed after the verdict (or kept in the
  // JSON object).
  std::vector<std::string> notes;
  bool unreadable = false;
  const std::vector<RunLogSummary> logs = ReadConversions(paths, notes, unreadable);
  if (logs.empty()) {
    std::cerr << "pellitrane report: no run log of a conversion (Pellitrane_log_*.txt) under the "
                 "given folders.\n";
    return kExitUsage;
  }

  std::map<std::string, Tally> shards;
  Tally total;
  TallyLogs(logs, shards, total, notes);
  std::vector<std::string> met;  // keys in the order the runs met them
  std::map<std::string, Latest> databases = LatestOfEachDatabase(logs, shards, total, met);

  Verdict verdict;
  std::vector<std::string> not_finished;
  for (const std::string& key : met) {
    const Latest& latest = databases[key];
    ++verdict.Databases;
    if (latest.Converted)
      ++verdict.Converted;
    else
      verdict.NotConverted.push_back(latest.Name);
    if (!latest.Conversion) continue;  // converted by a run whose log is not here
    for (Tally* tally : {&shards[latest.Shard], &total}) {
      (latest.Converted ? tally->Finished : tally->NotFinished)++;
      tally->Documents += latest.Conversion->DocumentsWritten;
    }
    if (!latest.Converted) not_finished.push_back(latest.Name);
  }
  std::set<std::string> counted;
  for (const std::string& path : listed) {
    const std::string key = ShareKey(path);
    if (databases.count(key) || !counted.insert(key).second) continue;
    ++verdict.Databases;
    verdict.NeverReached.push_back(path);
  }
  const int status = verdict.AllConverted() && !unreadable ? kExitOk : kExitRunErrors;

  if (json) {
    PrintJson(verdict, unreadable, shards, total, notes);
    return status;
  }
  std::cout << verdict.Text() << "\n";
  for (const std::string& note : notes) std::cout << note << "\n";
  for (const auto& [shard, tally] : shards)
    std::cout << ShardName(shard) << ": " << tally.Text() << "\n";
  std::cout << "Total: " << total.Text() << "\n";
  for (const std::string& path : not_finished)
    std::cout << "Not finished (stopped, failed or with errors): " << path << "\n";
  return status;
}

}  // namespace

void AddReportCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand(
      "report",
      "Say whether every database is converted, and merge the summaries of the run "
      "logs and problems reports under the given folders (of one or many runs, e.g. "
      "the shares of --shard)");
  auto folders = std::make_shared<std::vector<std::string>>();
  cmd->add_option("DIR", *folders, "Folders holding run logs (searched with their subfolders)")
      ->type_name("")
      ->required();
  auto list = std::make_shared<std::string>();
  cmd->add_option("--files-from", *list,
                  "Also name the databases of this list (one path a line, - for standard "
                  "input) that no run reached")
      ->type_name("LIST");
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json, "Print the report as one JSON object, for scripts");
  cmd->footer(
      "The first line says whether every database is converted. A database counts as "
      "converted when its finished-marker is in place with all the outputs it lists, by any "
      "run; a killed run's log counts as stopped. Exit status: 0 when every database is "
      "converted, 1 otherwise, 2 when a folder or the list cannot be read or no run log is "
      "found.");
  cmd->callback(
      [&exit_status, folders, list, json] { exit_status = RunReport(*folders, *list, *json); });
}

}  // namespace cli
