/*
 * Turns a ProgressState into the terminal's progress line and its parts. RunFraction nests shares:
 * the document share of the current folder fills the folder, and the folder share fills the
 * database. The time left is the elapsed time scaled by (1 - done) / done. The line is cut by
 * UTF-8 characters to fit the width.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace cli {

double RunFraction(const ProgressState& state) {
  double folder = 0;
  if (state.FolderDocuments > 0)
    folder = static_cast<double>(std::min(state.Documents, state.FolderDocuments)) /
             static_cast<double>(state.FolderDocuments);
  double database = 0;
  if (state.Folders > 0)
    database = std::min(
        1.0, (static_cast<double>(state.FolderPos) + folder) / static_cast<double>(state.Folders));
  if (state.Databases == 0) return database;
  return std::min(
      1.0, (static_cast<double>(state.Database) + database) / static_cast<double>(state.Databases));
}

std::string DurationText(std::uint64_t seconds) {
  char text[32];
  // 3725 seconds gives "1:02:05"; 65 gives "1:05".
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  return text;
}

std::string CutToColumns(const std::string& text, std::size_t columns) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that does not continue one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The count rises at each character start. The cut falls before character number columns + 1,
    // so columns 0 gives an empty string.
    if (characters++ == columns) return text.substr(0, i);
  }
  return text;
}

std::string ProgressLineText(const ProgressState& state, std::size_t width) {
  std::string line;
  const auto add = [&line](const std::string& part) {
    if (part.empty()) return;
    if (!line.empty()) line += ", ";
    line += part;
  };
  if (state.Databases > 0) {
    std::string database =
        "Database " + std::to_string(state.Database + 1) + " of " + std::to_string(state.Databases);
    if (!state.DatabaseName.empty()) database += " (" + state.DatabaseName + ")";
    add(database);
  }
  add(state.Folder);
  if (state.FolderDocuments > 0)
    add(std::to_string(state.Documents) + " of " + std::to_string(state.FolderDocuments) +
        " documents");
  // A rate and an estimate need a little of the run behind them.
  if (state.Seconds >= 1) {
    // Rounded to the nearest whole rate by adding 0.5 before truncating.
    add(std::to_string(static_cast<std::uint64_t>(
            static_cast<double>(state.DocumentsDone) / state.Seconds + 0.5)) +
        " documents/s");
    const double done = RunFraction(state);
    // A tiny done would blow the estimate up, and done of 1 has nothing left. Example: 60 s at
    // 0.542 gives about 51 s, "0:51".
    if (done > 0.001 && done < 1)
      add(DurationText(static_cast<std::uint64_t>(state.Seconds * (1 - done) / done + 0.5)) +
          " left");
  }
  // One column is kept free. Widths 0 and 1 give an empty line.
  return CutToColumns(line, width > 1 ? width - 1 : 0);
}

}  // namespace cli
