// The preview tree for the command line: kept in memory while the scan
// fills it, then printed as an indented list with tick marks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/host.h"

namespace cli {

class PrintedFolderTree : public engine::FolderTree {
 public:
  Node InsertRoot(const std::string& text, int icon) override;
  Node InsertChild(Node parent, const std::string& text, int icon, std::uint32_t note_id,
                   bool first) override;
  Node FindChild(Node parent, const std::string& text) const override;
  void SetChecked(Node node, bool checked) override;
  void Expand(Node) override {}

  // One line per node, children indented below their parent:
  // "[x] Inbox  (icon 3, note 2298)".
  void Print(std::ostream& out) const;

 private:
  struct TreeNode {
    std::string text;
    int icon = 0;
    std::uint32_t note_id = 0;
    bool checked = false;
    std::vector<size_t> children;
  };
  void PrintNode(std::ostream& out, size_t index, int depth) const;

  // Node handles are indexes + 1, so that 0 stays "no node".
  std::vector<TreeNode> nodes_;
};

}  // namespace cli
