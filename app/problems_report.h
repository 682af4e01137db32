// The problems report: beside each run log, a UTF-8 CSV file of the same
// name ending in "_problems.csv", with one row for every warning and error
// the run counted: which database, folder and document it concerns and
// what happened. It is where a person or a script finds what to check
// again; the run log keeps its own lines as they are. A document's note ID
// is given as the run log writes it (decimal, so a search of the log for
// it finds the document's lines), and again in hexadecimal, the form DXL
// exports and Notes' document properties show.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace app {

// What a warning or error concerns; empty fields are not known.
struct ProblemPlace {
  std::string Database;
  std::string Folder;
  std::uint32_t NoteId = 0;  // 0: no document
  std::string Unid;
  std::string Form;
  std::string Subject;
};

class ProblemsReport {
 public:
  static constexpr const char* kHeader =
      "Database,Folder,Note ID,Note ID (hex),UNID,Form,Subject,What happened";

  ProblemsReport() = default;
  ~ProblemsReport();
  ProblemsReport(const ProblemsReport&) = delete;
  ProblemsReport& operator=(const ProblemsReport&) = delete;

  // The report's path for a run log: "..._problems.csv" instead of ".txt".
  static std::string PathForLog(const std::string& log_path);

  // Creates the file (replacing one left by an earlier run of the same log
  // name) with its header row. False when it cannot be created.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

  // One row, flushed to the file at once; false when it did not reach it.
  bool Add(const ProblemPlace& place, std::string_view what_happened);

  // Flushes and closes; false when a write failed.
  bool Close();

  // `text` as one CSV field that a spreadsheet shows as the text it is:
  // bytes that are not UTF-8 become U+FFFD, control characters blanks,
  // a text that a spreadsheet would take for a formula gets a leading "'",
  // and the field is quoted when it holds a comma or quote.
  static std::string Field(std::string_view text);

  // Whether a spreadsheet could read `text` as a formula: it begins with
  // a tab or a CR, or its first character after blanks and control
  // characters is "=", "+", "-" or "@".
  static bool StartsAFormula(std::string_view text);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace app
