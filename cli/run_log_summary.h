// What `pellitrane report` reads from a run log and its problems report:
// the summary lines a run over all files writes, per database and per run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace cli {

// One database as a run log shows it.
struct DatabaseInLog {
  std::string Path;
  bool Skipped = false;                // "Already converted with the same options, skipped: "
  bool Finished = false;               // "Finished-marker written for "
  std::uint64_t DocumentsWritten = 0;  // the sum of its folders' "\t:items Dump" lines
};

struct RunLogSummary {
  std::string Path;
  // The destination folder from "Resultant folder path: ", where the
  // databases' output folders and their finished-markers are; "" when the
  // log does not name one.
  std::string Destination;
  std::string Shard;  // "1/3" from the "Shard 1/3: ..." line; "" when the run had none
  // The start time "D-M-YYYY-H-M-S" as numbers (year, month, day, hour,
  // minute, second), for ordering runs; zeros when the line is missing.
  std::tuple<int, int, int, int, int, int> Start{};
  std::vector<DatabaseInLog> Databases;
  std::optional<std::uint64_t> Warnings;  // "Total Warnings:\t " N
  std::optional<std::uint64_t> Errors;    // "Total Errors:\t" N
  bool Stopped = false;                   // "Stopped by the user: ..."
  // The log of a conversion ("Extracting All Database's." or "Resultant
  // Path: "), not only of a scan.
  bool Converts = false;
  // The problems report beside the log: its rows, when it could be read.
  std::optional<std::uint64_t> ProblemRows;
};

// The summary of a run log's text (UTF-8, lines ending in CR LF).
RunLogSummary SummariseRunLog(const std::string& text);

// Reads the run log at `path` (UTF-16LE with a byte-order mark) and its
// problems report. False, with `message`, when the log cannot be read.
bool ReadRunLogSummary(const std::string& path, RunLogSummary& summary, std::string& message);

// The rows of a problems report's text (its header not counted); nothing
// when the header is not the problems report's.
std::optional<std::uint64_t> CountProblemRows(const std::string& csv);

}  // namespace cli
