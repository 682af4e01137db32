// The one progress line a run keeps redrawn on a terminal: which database
// of how many, the folder, its documents done of all, the rate and the
// time left, cut to the terminal's width.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

struct ProgressState {
  std::uint64_t Database = 0;   // the database converted, from 0
  std::uint64_t Databases = 0;  // 0 when the run did not say (checked folders)
  std::string DatabaseName;     // its file name
  std::string Folder;
  std::uint64_t FolderPos = 0, Folders = 0;          // folders begun before this one
  std::uint64_t Documents = 0, FolderDocuments = 0;  // of the folder
  std::uint64_t DocumentsDone = 0;                   // of the whole run, for the rate
  double Seconds = 0;                                // since the run began
};

// "Database 2 of 3 (mail.nsf), Inbox, 120 of 1000 documents, 85
// documents/s, 1:05 left", without the parts not known yet (no documents
// before the folder's count, none for an empty folder), cut to
// `width` - 1 characters so that the terminal never wraps it.
std::string ProgressLineText(const ProgressState& state, std::size_t width);

// The share of the run done, from 0 to 1: databases, the folders of the
// current one and the documents of the current folder.
double RunFraction(const ProgressState& state);

// Seconds as "M:SS", or "H:MM:SS" from an hour.
std::string DurationText(std::uint64_t seconds);

// `text` cut to at most `columns` characters (UTF-8 characters, not bytes).
std::string CutToColumns(const std::string& text, std::size_t columns);

}  // namespace cli
