/*
 * Counts notes by their text; the first occurrence of a text fixes its list position and its
 * location.
 */
#include "dxl/import_notes.h"

namespace dxl {

void ImportNotes::Add(const std::string& text, const std::string& file, long line) {
  auto [it, fresh] = index_.emplace(text, notes_.size());
  if (fresh) notes_.push_back({text, line > 0 ? file + ":" + std::to_string(line) : file, 0});
  ++notes_[it->second].Count;
}

std::vector<ImportNote> ImportNotes::List() const { return notes_; }

}  // namespace dxl
