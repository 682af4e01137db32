/*
 * Reads a run log, which must start with the UTF-16LE byte-order mark, and converts it to UTF-8.
 * It then scans the log line by line into a RunLogSummary. Each database line opens an entry, and
 * later dump and finished lines are credited to the entry still open. Totals, shard, start time,
 * destination and stop mark are taken from their own lines. The problems report belonging to the
 * log is counted separately, one row per non-blank line under the exact header.
 */
#include "cli/run_log_summary.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "app/problems_report.h"
#include "engine/conversion_run.h"
#include "sys/utf16.h"
#include "sys/whole_file.h"

namespace cli {

namespace {

// Run logs grow with every document; a few gigabytes is already extreme.
constexpr std::uint64_t kMaxLogBytes = 4ull << 30;

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The summary lines a run writes are short. The regular expressions are
// tried only on short lines: the library matches them recursively, so a
// line of many thousand digits in a damaged or foreign log could exhaust
// the stack.
constexpr std::size_t kLongestSummaryLine = 512;

bool MatchShortLine(const std::string& line, std::smatch& m, const std::regex& pattern) {
  return line.size() <= kLongestSummaryLine && std::regex_match(line, m, pattern);
}

// Only given digits matched by a pattern. A value beyond 64 bits saturates to the largest unsigned
// long long.
std::uint64_t Number(const std::string& digits) {
  return std::strtoull(digits.c_str(), nullptr, 10);
}

}  // namespace

RunLogSummary SummariseRunLog(const std::string& text) {
  static const std::regex dumped(R"((\d+)\t:items Dump)");
  static const std::regex warnings(R"(Total Warnings:\t (\d+))");
  static const std::regex errors(R"(Total Errors:\t(\d+))");
  static const std::regex shard(R"(Shard (\d+/\d+): \d+ of \d+ databases)");
  static const std::regex start(R"(Start Processing Time:\t(\d+)-(\d+)-(\d+)-(\d+)-(\d+)-(\d+))");
  const std::string processing = "Processing NSF File: ";
  const std::string destination = "Resultant folder path: ";
  // With an empty path these lines are just the prefixes. The database path follows them in the
  // log.
  const std::string finished = engine::FinishedMarkerLine("");
  const std::string skipped = engine::AlreadyConvertedLine("");

  RunLogSummary summary;
  bool has_start = false;
  // Databases are written one after the other: lines belong to the last.
  DatabaseInLog* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    // Logs with CRLF line ends would otherwise keep a '\r' that breaks the exact matches below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, processing)) {
      summary.Databases.push_back({line.substr(processing.size())});
      // current is taken again after each push_back, since growing the vector may move its
      // elements.
      current = &summary.Databases.back();
    } else if (summary.Destination.empty() && StartsWith(line, destination)) {
      // Only the first destination line counts.
      summary.Destination = line.substr(destination.size());
    } else if (StartsWith(line, skipped)) {
      summary.Databases.push_back({line.substr(skipped.size()), true});
      // A skipped database closes the open one, so dump lines after it are credited to nothing.
      current = nullptr;
    } else if (current && StartsWith(line, finished) &&
               line.substr(finished.size()) == current->Path) {
      current->Finished = true;
    } else if (current && EndsWith(line, "\t:items Dump") && MatchShortLine(line, m, dumped)) {
      // Several dump lines for one database add up.
      current->DocumentsWritten += Number(m[1]);
    } else if (StartsWith(line, "Total Warnings:") && MatchShortLine(line, m, warnings)) {
      summary.Warnings = Number(m[1]);
      // The warnings total ends the open database.
      current = nullptr;
    } else if (StartsWith(line, "Total Errors:") && MatchShortLine(line, m, errors)) {
      summary.Errors = Number(m[1]);
    } else if (StartsWith(line, "Extracting All Database's.") ||
               StartsWith(line, "Resultant Path: ")) {
      summary.Converts = true;
    } else if (StartsWith(line, "Stopped by the user: ")) {
      summary.Stopped = true;
    } else if (summary.Shard.empty() && StartsWith(line, "Shard ") &&
               MatchShortLine(line, m, shard)) {
      summary.Shard = m[1];
    } else if (!has_start && StartsWith(line, "Start Processing Time:") &&
               MatchShortLine(line, m, start)) {
      has_start = true;
      // The first three captured numbers are stored in reverse order (third, second, first), and
      // the last three as they come.
      summary.Start = {std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1]),
                       std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
    }
  }
  return summary;
}

std::optional<std::uint64_t> CountProblemRows(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  if (!std::getline(lines, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A report without the exact header counts like none at all, with no value.
  if (line != app::ProblemsReport::kHeader) return std::nullopt;
  // A field never holds a line break: one row per line.
  std::uint64_t rows = 0;
  while (std::getline(lines, line))
    if (!line.empty() && line != "\r") ++rows;
  return rows;
}

bool ReadRunLogSummary(const std::string& path, RunLogSummary& summary, std::string& message) {
  std::string bytes;
  if (!sys::ReadWholeFile(path, kMaxLogBytes, bytes)) {
    message = "the run log " + path + " cannot be read.";
    return false;
  }
  // The log must begin with the bytes FF FE; these two bytes are removed before decoding.
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') {
    message = path + " is not a run log (no UTF-16 byte-order mark).";
    return false;
  }
  summary = SummariseRunLog(sys::Utf16LeToUtf8(std::string_view(bytes).substr(2)));
  summary.Path = path;
  std::string csv;
  // A missing or unreadable problems report leaves ProblemRows empty.
  if (sys::ReadWholeFile(app::ProblemsReport::PathForLog(path), kMaxLogBytes, csv))
    summary.ProblemRows = CountProblemRows(csv);
  return true;
}

}  // namespace cli
