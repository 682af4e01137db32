#include "ui/nsf_file_list.h"

#include "notes/csv_address_map.h"

namespace ui {

std::string PathKey(const std::string& path) {
  // The address map's key folds case over the whole of Unicode, not just
  // ASCII, which is what a path comparison without case needs too.
  return notes::CsvAddressMapKey(path);
}

bool NsfFileList::Contains(const std::string& path) const {
  return keys_.count(PathKey(path)) != 0;
}

bool NsfFileList::Append(const std::string& path, bool has_file_icon) {
  if (!keys_.insert(PathKey(path)).second) return false;
  rows_.push_back({path, has_file_icon});
  return true;
}

void NsfFileList::Select(const std::set<int>& rows, int mark) {
  selected_.clear();
  for (int row : rows)
    if (row >= 0 && row < Count()) selected_.insert(row);
  mark_ = mark >= 0 && mark < Count() ? mark : -1;
}

void NsfFileList::RemoveSelected() {
  std::vector<Row> kept;
  kept.reserve(rows_.size());
  for (int i = 0; i < Count(); ++i)
    if (!selected_.count(i)) kept.push_back(std::move(rows_[i]));
  rows_ = std::move(kept);
  selected_.clear();
  mark_ = -1;
  RebuildKeys();
}

void NsfFileList::Clear() {
  rows_.clear();
  keys_.clear();
  selected_.clear();
  mark_ = -1;
}

void NsfFileList::RebuildKeys() {
  keys_.clear();
  for (const Row& row : rows_) keys_.insert(PathKey(row.Path));
}

}  // namespace ui
