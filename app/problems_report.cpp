#include "app/problems_report.h"

#include <cstdio>

#include "sys/utf16.h"

namespace app {

ProblemsReport::~ProblemsReport() { Close(); }

std::string ProblemsReport::PathForLog(const std::string& log_path) {
  const std::string extension = ".txt";
  std::string stem = log_path;
  if (stem.size() >= extension.size() &&
      stem.compare(stem.size() - extension.size(), extension.size(), extension) == 0)
    stem.resize(stem.size() - extension.size());
  return stem + "_problems.csv";
}

bool ProblemsReport::Open(const std::string& path) {
  Close();
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  path_ = path;
  const std::string header = std::string(kHeader) + "\r\n";
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fflush(file_) != 0)
    failed_ = true;
  return true;
}

bool ProblemsReport::StartsAFormula(std::string_view text) {
  if (!text.empty() && (text[0] == '\t' || text[0] == '\r')) return true;
  // Control characters become blanks in the field, and some programs
  // trim blanks before they look for a formula.
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) continue;
    return c == '=' || c == '+' || c == '-' || c == '@';
  }
  return false;
}

std::string ProblemsReport::Field(std::string_view text) {
  std::string field = StartsAFormula(text) ? "'" : "";
  bool quote = false;
  for (char c : sys::SanitizeUtf8(text)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      field += ' ';
      continue;
    }
    if (c == '"') {
      field += '"';
      quote = true;
    }
    if (c == ',') quote = true;
    field += c;
  }
  return quote ? "\"" + field + "\"" : field;
}

bool ProblemsReport::Add(const ProblemPlace& place, std::string_view what_happened) {
  if (!file_) return false;
  // The decimal and hexadecimal cells; both empty for no document.
  char note_id[32] = ",";
  if (place.NoteId != 0)
    std::snprintf(note_id, sizeof note_id, "%u,%X", place.NoteId, place.NoteId);
  const std::string row = Field(place.Database) + "," + Field(place.Folder) + "," + note_id + "," +
                          Field(place.Unid) + "," + Field(place.Form) + "," + Field(place.Subject) +
                          "," + Field(what_happened) + "\r\n";
  // Each row reaches the file as it comes, so a run that is killed leaves
  // the rows of what it met.
  if (std::fwrite(row.data(), 1, row.size(), file_) != row.size() || std::fflush(file_) != 0)
    failed_ = true;
  return !failed_;
}

bool ProblemsReport::Close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace app
