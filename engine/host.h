// What a front end (the windows or the command line) gives a conversion
// job and receives from it: the main window's file list and mode, the
// preview tree, and the status line of the preview window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One NSF file of a run over all files.
struct NsfFileEntry {
  std::string NsfPath;
  std::string ServerName;  // the Notes server holding the database; "" for a local file
  std::uint8_t Selected = 1;
  std::string Destination;
};

// The main window's data that a job reads.
struct MainWindowData {
  std::uint8_t ExtractAll = 1;  // 1 after "Export", 0 after "Preview"
  std::string PreviewFile;      // the database a preview scans
  std::vector<NsfFileEntry> RunFileList;
};

// The preview window's folder tree, filled by the preview scan.
class FolderTree {
 public:
  using Node = std::intptr_t;  // 0 is no node
  virtual ~FolderTree() = default;
  virtual Node InsertRoot(const std::string& text, int icon) = 0;
  // Inserts a child of `parent`, as its last child or, with `first`, as its
  // first; `note_id` is the node's item data.
  virtual Node InsertChild(Node parent, const std::string& text, int icon, std::uint32_t note_id,
                           bool first) = 0;
  // The child of `parent` whose text equals `text`, or 0.
  virtual Node FindChild(Node parent, const std::string& text) const = 0;
  virtual void SetChecked(Node node, bool checked) = 0;
  virtual void Expand(Node node) = 0;
};

// The status line of the preview window.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void SetStatus(const std::string& text) = 0;
};

}  // namespace engine
