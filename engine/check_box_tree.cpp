/*
 * Keeps a check-box tree in one flat vector of items linked by indices, with handles equal to
 * first_handle_ plus an item's index. Each item counts its descendants at every depth and how many
 * of them have their checked flag set; CarryUp keeps those counts and the ancestors' flags in step
 * after an insertion or SetCheck, so an item with children reads as checked only when all of them
 * are. Observers learn of changes through on_change_ and on_selection_, checked-item walks skip
 * subtrees with no checked descendants, and first_child_by_text_ gives FindChild its answer
 * without scanning siblings.
 */
#include "engine/check_box_tree.h"

#include <algorithm>

namespace engine {

std::size_t CXHtmlTree::ChildKeyHash::operator()(const ChildKey& key) const {
  // Combines the text's hash with the parent index so equal texts under different parents land
  // apart.
  return std::hash<std::string>()(key.text) * 31 + std::hash<Index>()(key.parent);
}

CXHtmlTree::Index CXHtmlTree::IndexOf(Node item) const {
  // DeleteAllItems raises first_handle_, so handles from before the clear fall below it and
  // resolve to nothing.
  if (item < first_handle_) return kNone;
  const Node offset = item - first_handle_;
  if (offset >= static_cast<Node>(items_.size())) return kNone;
  return static_cast<Index>(offset);
}

bool CXHtmlTree::IsChecked(const Item& item) const {
  // An item with children is checked only when all of its descendants are; a leaf uses its own
  // flag.
  return item.descendants > 0 ? item.checked_descendants == item.descendants : item.checked;
}

CXHtmlTree::CheckState CXHtmlTree::GetCheckState(Node node) const {
  const Index index = IndexOf(node);
  if (index == kNone) return CheckState::Unchecked;
  const Item& item = items_[index];
  if (item.descendants == 0) return item.checked ? CheckState::Checked : CheckState::Unchecked;
  if (item.checked_descendants == 0) return CheckState::Unchecked;
  // Some but not all descendants checked gives Partial: 1 of 3 checked is Partial, 3 of 3 is
  // Checked.
  return item.checked_descendants == item.descendants ? CheckState::Checked : CheckState::Partial;
}

void CXHtmlTree::Notify(Change change, Index index) const {
  if (on_change_) on_change_(change, HandleOf(index));
}

CXHtmlTree::Node CXHtmlTree::InsertItem(const std::string& text, int image, int selected_image,
                                        Node parent, InsertPosition position) {
  const Index parent_index = IndexOf(parent);
  // Handle 0 means a top-level item; any other handle that does not resolve makes the insertion
  // fail with 0.
  if (parent != 0 && parent_index == kNone) return 0;

  const Index index = static_cast<Index>(items_.size());
  Item item;
  item.text = text;
  item.image = image;
  item.selected_image = selected_image;
  item.parent = parent_index;
  items_.push_back(std::move(item));

  // These references are taken after push_back, since growing the vector would have left earlier
  // references dangling.
  Index& first = parent_index == kNone ? first_top_ : items_[parent_index].first_child;
  Index& last = parent_index == kNone ? last_top_ : items_[parent_index].last_child;
  Item& added = items_[index];
  if (first == kNone) {
    first = last = index;
  } else if (position == InsertPosition::First) {
    added.next_sibling = first;
    items_[first].previous_sibling = index;
    first = index;
  } else {
    added.previous_sibling = last;
    items_[last].next_sibling = index;
    last = index;
  }
  // The first child of a given text in display order is the one FindChild
  // returns; an item put in front takes that place.
  ChildKey key{parent_index, text};
  if (position == InsertPosition::First)
    first_child_by_text_.insert_or_assign(std::move(key), index);
  else
    first_child_by_text_.emplace(std::move(key), index);

  Notify(Change::ItemInserted, index);
  // The new item is unchecked, so a parent that had every descendant checked stops being checked,
  // and that change is carried further up.
  CarryUp(index, 0, /*new_item=*/true);
  return HandleOf(index);
}

void CXHtmlTree::CarryUp(Index index, std::int64_t delta, bool new_item) {
  // For each ancestor: with a parent P whose two leaf children are checked, adding an unchecked
  // child makes P's counts 2 of 3, clears P's flag, and turns delta into -1 so the grandparent
  // counts one checked descendant fewer.
  for (Index at = items_[index].parent; at != kNone; at = items_[at].parent) {
    Item& ancestor = items_[at];
    const CheckState before = GetCheckState(HandleOf(at));
    if (new_item) ++ancestor.descendants;
    // Clamped at zero so the unsigned count cannot wrap below zero.
    const std::int64_t count = std::max<std::int64_t>(0, ancestor.checked_descendants + delta);
    ancestor.checked_descendants = static_cast<std::uint32_t>(count);
    const bool flag = ancestor.checked_descendants == ancestor.descendants;
    if (flag != ancestor.checked) {
      ancestor.checked = flag;
      delta += flag ? 1 : -1;
    }
    // Observers are told only when the visible state changes, not for every count update.
    if (GetCheckState(HandleOf(at)) != before) Notify(Change::ItemChanged, at);
  }
}

void CXHtmlTree::SetCheck(Node node, bool checked) {
  const Index index = IndexOf(node);
  // Items without a check box ignore SetCheck.
  if (index == kNone || !items_[index].has_check_box) return;
  Item& item = items_[index];
  const bool was_checked = item.checked;
  const std::uint32_t checked_before = item.checked_descendants;
  // Nothing to do when the item and everything below it already agree. (A
  // partial item being unchecked has its own flag clear but ticked items
  // below it: those are unchecked too.)
  if (checked ? was_checked : (!was_checked && checked_before == 0)) return;

  // The item and every item below it take the flag.
  for (Index at = index; at != kNone;) {
    Item& below = items_[at];
    const std::uint32_t wanted = checked ? below.descendants : 0;
    if (below.checked != checked || below.checked_descendants != wanted) {
      below.checked = checked;
      below.checked_descendants = wanted;
      Notify(Change::ItemChanged, at);
    }
    // Next in display order without leaving the item's subtree.
    if (below.first_child != kNone) {
      at = below.first_child;
      continue;
    }
    while (at != index && items_[at].next_sibling == kNone) at = items_[at].parent;
    at = at == index ? kNone : items_[at].next_sibling;
  }

  // Checking an unflagged item with 4 descendants, 1 of them checked, adds 4 - 1 + 1 = 4 checked
  // items for the ancestors; unchecking removes the previously checked descendants plus the item
  // itself when it was flagged.
  const std::int64_t delta =
      checked ? std::int64_t{item.descendants} - checked_before + (was_checked ? 0 : 1)
              : -(std::int64_t{checked_before} + (was_checked ? 1 : 0));
  CarryUp(index, delta, /*new_item=*/false);
}

bool CXHtmlTree::GetCheck(Node node) const {
  const Index index = IndexOf(node);
  return index != kNone && IsChecked(items_[index]);
}

std::size_t CXHtmlTree::GetCheckedCount() const {
  std::size_t count = 0;
  // A checked item's children are visited after it, so a checked parent and its checked children
  // each count.
  for (Node item = GetFirstCheckedItem(); item != 0; item = GetNextCheckedItem(item)) ++count;
  return count;
}

std::uint32_t CXHtmlTree::GetDescendantCount(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : items_[index].descendants;
}

std::uint32_t CXHtmlTree::GetCheckedDescendantCount(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : items_[index].checked_descendants;
}

CXHtmlTree::Index CXHtmlTree::NextOutside(Index index) const {
  // The next sibling of the item or of its nearest ancestor that has one; kNone after the last
  // item in display order.
  for (Index at = index; at != kNone; at = items_[at].parent)
    if (items_[at].next_sibling != kNone) return items_[at].next_sibling;
  return kNone;
}

CXHtmlTree::Index CXHtmlTree::NextInDisplayOrder(Index index) const {
  if (items_[index].first_child != kNone) return items_[index].first_child;
  return NextOutside(index);
}

CXHtmlTree::Node CXHtmlTree::GetFirstCheckedItem() const {
  if (first_top_ == kNone) return 0;
  if (IsChecked(items_[first_top_])) return HandleOf(first_top_);
  return GetNextCheckedItem(HandleOf(first_top_));
}

CXHtmlTree::Node CXHtmlTree::GetNextCheckedItem(Node node) const {
  Index at = IndexOf(node);
  if (at == kNone) return 0;
  at = NextInDisplayOrder(at);
  while (at != kNone) {
    const Item& item = items_[at];
    if (IsChecked(item)) return HandleOf(at);
    // Nothing below an item without checked descendants is checked.
    at = item.checked_descendants == 0 ? NextOutside(at) : NextInDisplayOrder(at);
  }
  return 0;
}

CXHtmlTree::Node CXHtmlTree::GetRootItem() const { return HandleOf(first_top_); }

CXHtmlTree::Node CXHtmlTree::GetParentItem(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : HandleOf(items_[index].parent);
}

CXHtmlTree::Node CXHtmlTree::GetChildItem(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : HandleOf(items_[index].first_child);
}

CXHtmlTree::Node CXHtmlTree::GetNextSiblingItem(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : HandleOf(items_[index].next_sibling);
}

CXHtmlTree::Node CXHtmlTree::GetNextItem(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : HandleOf(NextInDisplayOrder(index));
}

void CXHtmlTree::SetItemData(Node node, std::uint32_t data) {
  const Index index = IndexOf(node);
  if (index != kNone) items_[index].data = data;
}

std::uint32_t CXHtmlTree::GetItemData(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : items_[index].data;
}

std::string CXHtmlTree::GetItemText(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? std::string() : items_[index].text;
}

int CXHtmlTree::GetItemImage(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : items_[index].image;
}

int CXHtmlTree::GetItemSelectedImage(Node node) const {
  const Index index = IndexOf(node);
  return index == kNone ? 0 : items_[index].selected_image;
}

void CXHtmlTree::Expand(Node node) {
  const Index index = IndexOf(node);
  if (index == kNone || items_[index].expanded) return;
  items_[index].expanded = true;
  Notify(Change::ItemChanged, index);
}

bool CXHtmlTree::IsExpanded(Node node) const {
  const Index index = IndexOf(node);
  return index != kNone && items_[index].expanded;
}

void CXHtmlTree::SelectItem(Node node) {
  // Handle 0 clears the selection; an unknown handle is ignored, and selecting the current item
  // calls no observer.
  if (node != 0 && IndexOf(node) == kNone) return;
  if (node == selected_) return;
  const Node previous = selected_;
  selected_ = node;
  if (on_selection_) on_selection_(previous, node);
}

void CXHtmlTree::ClickCheckBox(Node node) {
  const Index index = IndexOf(node);
  if (index == kNone) return;
  // Toggles on the item's own flag, so a Partial item, whose flag is clear, becomes checked
  // together with its whole subtree.
  SetCheck(node, !items_[index].checked);
  SelectItem(node);
}

void CXHtmlTree::ClickLabel(Node node) {
  if (IndexOf(node) == kNone) return;
  SelectItem(node);
  // The parent window hears of the click only after the selection has moved to the item.
  if (parent_window_) parent_window_->Send(sys::WM_TREE_LABEL_CLICKED, kHitOnLabel, node);
}

void CXHtmlTree::DeleteAllItems() {
  // Advancing the handle base by the number of items means a new item never reuses the handle of a
  // deleted one.
  first_handle_ += static_cast<Node>(items_.size());
  items_.clear();
  first_child_by_text_.clear();
  first_top_ = last_top_ = kNone;
  selected_ = 0;
  Notify(Change::AllDeleted, kNone);
}

CXHtmlTree::Node CXHtmlTree::InsertRoot(const std::string& text, int icon) {
  return InsertItem(text, icon, icon, 0);
}

CXHtmlTree::Node CXHtmlTree::InsertChild(Node parent, const std::string& text, int icon,
                                         std::uint32_t note_id, bool first) {
  // The note id goes into the item's data, where GetItemData returns it.
  const Node item =
      InsertItem(text, icon, icon, parent, first ? InsertPosition::First : InsertPosition::Last);
  SetItemData(item, note_id);
  return item;
}

CXHtmlTree::Node CXHtmlTree::FindChild(Node parent, const std::string& text) const {
  const Index parent_index = IndexOf(parent);
  if (parent != 0 && parent_index == kNone) return 0;
  // Finds the first child of that text in display order under the parent, in one hash lookup.
  auto it = first_child_by_text_.find(ChildKey{parent_index, text});
  return it == first_child_by_text_.end() ? 0 : HandleOf(it->second);
}

}  // namespace engine
