/*
 * Keeps the worker's copy of the preview tree in step with the window's tree. Each change is made
 * at once to the copy, then posted to the window thread, where a map translates worker nodes to
 * window nodes. Posted lambdas capture values rather than references, since they run after the
 * call has returned.
 */
#include "ui/marshalled_seams.h"

namespace ui {

using Node = engine::FolderTree::Node;

void MarshalledFolderTree::Reset() {
  worker_copy_.DeleteAllItems();
  window_items_.clear();
}

Node MarshalledFolderTree::WindowItem(Node worker_item) const {
  auto it = window_items_.find(worker_item);
  // 0 when no window item was recorded; the posted calls below then change nothing.
  return it == window_items_.end() ? 0 : it->second;
}

Node MarshalledFolderTree::InsertRoot(const std::string& text, int icon) {
  const Node node = worker_copy_.InsertRoot(text, icon);
  // A failed insert in the copy is neither posted nor recorded.
  if (node == 0) return 0;
  thread_.Post([this, node, text, icon] { window_items_[node] = tree_.InsertRoot(text, icon); });
  return node;
}

Node MarshalledFolderTree::InsertChild(Node parent, const std::string& text, int icon,
                                       std::uint32_t note_id, bool first) {
  const Node node = worker_copy_.InsertChild(parent, text, icon, note_id, first);
  if (node == 0) return 0;
  thread_.Post([this, node, parent, text, icon, note_id, first] {
    const Node window_parent = WindowItem(parent);
    if (window_parent != 0)
      window_items_[node] = tree_.InsertChild(window_parent, text, icon, note_id, first);
  });
  return node;
}

Node MarshalledFolderTree::FindChild(Node parent, const std::string& text) const {
  // Answered from the worker's copy, without waiting for the window thread.
  return worker_copy_.FindChild(parent, text);
}

void MarshalledFolderTree::SetChecked(Node node, bool checked) {
  worker_copy_.SetChecked(node, checked);
  thread_.Post([this, node, checked] {
    if (const Node item = WindowItem(node)) tree_.SetChecked(item, checked);
  });
}

void MarshalledFolderTree::Expand(Node node) {
  worker_copy_.Expand(node);
  thread_.Post([this, node] {
    if (const Node item = WindowItem(node)) tree_.Expand(item);
  });
}

}  // namespace ui
