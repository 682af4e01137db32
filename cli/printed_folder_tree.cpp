/*
 * Holds the preview tree as a flat vector of nodes. A node handle is its index + 1, and each node
 * keeps the indexes of its children in display order. Print walks depth-first from the first node
 * ever inserted, so InsertRoot must come first; any later root is never printed.
 */
#include "cli/printed_folder_tree.h"

namespace cli {

PrintedFolderTree::Node PrintedFolderTree::InsertRoot(const std::string& text, int icon) {
  nodes_.push_back({text, icon, 0, false, {}});
  return static_cast<Node>(nodes_.size());
}

PrintedFolderTree::Node PrintedFolderTree::InsertChild(Node parent, const std::string& text,
                                                       int icon, std::uint32_t note_id,
                                                       bool first) {
  nodes_.push_back({text, icon, note_id, false, {}});
  size_t index = nodes_.size() - 1;
  // parent must be a handle from an earlier insert. Handle 0 (no node) would index before the
  // vector.
  auto& children = nodes_[parent - 1].children;
  // With first set, the new child goes ahead of its existing siblings instead of after them.
  if (first)
    children.insert(children.begin(), index);
  else
    children.push_back(index);
  return static_cast<Node>(index + 1);
}

PrintedFolderTree::Node PrintedFolderTree::FindChild(Node parent, const std::string& text) const {
  // With duplicate texts the first child in display order is returned. 0 means no child has that
  // text.
  for (size_t child : nodes_[parent - 1].children)
    if (nodes_[child].text == text) return static_cast<Node>(child + 1);
  return 0;
}

void PrintedFolderTree::SetChecked(Node node, bool checked) { nodes_[node - 1].checked = checked; }

void PrintedFolderTree::Print(std::ostream& out) const {
  if (!nodes_.empty()) PrintNode(out, 0, 0);
}

void PrintedFolderTree::PrintNode(std::ostream& out, size_t index, int depth) const {
  const TreeNode& node = nodes_[index];
  out << std::string(2 * depth, ' ') << (node.checked ? "[x] " : "[ ] ") << node.text << "  (icon "
      << node.icon;
  if (node.note_id) out << ", note " << node.note_id;
  out << ")\n";
  for (size_t child : node.children) PrintNode(out, child, depth + 1);
}

}  // namespace cli
