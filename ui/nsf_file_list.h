// The main window's list of NSF files: rows in the order they were added,
// no two rows with the same path whatever its letter case, several rows
// selected at once and the selection mark (the row last chosen).
#pragma once

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace ui {

class NsfFileList {
 public:
  struct Row {
    std::string Path;
    bool HasFileIcon = false;  // rows added through "Add NSF File(s)"
  };

  const std::vector<Row>& Rows() const { return rows_; }
  int Count() const { return static_cast<int>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }

  // True when a row holds `path`, compared without regard to letter case.
  bool Contains(const std::string& path) const;
  // Appends a row; false (nothing added) when the path is listed already.
  bool Append(const std::string& path, bool has_file_icon);

  // The selection as the window shows it; indices out of range are dropped.
  void Select(const std::set<int>& rows, int mark);
  const std::set<int>& Selected() const { return selected_; }
  // The selection mark, -1 when no row has been chosen yet.
  int SelectionMark() const { return mark_; }

  // Removes every selected row; the selection and its mark go with them.
  void RemoveSelected();
  void Clear();

 private:
  void RebuildKeys();

  std::vector<Row> rows_;
  std::unordered_set<std::string> keys_;
  std::set<int> selected_;
  int mark_ = -1;
};

// The form in which two paths are compared without regard to letter case.
std::string PathKey(const std::string& path);

}  // namespace ui
