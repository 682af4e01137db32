// What an import took as something else, or left out: one line per kind of
// thing with how often it happened and where first, so that nothing is
// lost without a line and the list stays short for a large export.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace dxl {

struct ImportNote {
  std::string Text;   // "a <notesbitmap> picture became the text [picture]"
  std::string Where;  // where it happened first: "mail/Inbox.dxl:42"
  size_t Count = 0;
};

class ImportNotes {
 public:
  void Add(const std::string& text, const std::string& file, long line);
  // In the order in which each kind first happened.
  std::vector<ImportNote> List() const;

 private:
  std::map<std::string, size_t> index_;
  std::vector<ImportNote> notes_;
};

}  // namespace dxl
