// The preview window's folder tree as a model without a toolkit: items
// with a text, a picture, a selected picture, 32-bit item data (the
// folder's note ID) and a check box whose state follows the item's
// descendants. The preview scan fills it, the user ticks folders, the
// export of checked folders walks the ticked items, and a view (the Qt
// window, a test) follows it through the change callbacks instead of
// keeping its own copy of the check rules.
//
// Each item keeps its own check flag and two counts: how many items lie
// below it at every depth, and how many of those are checked. The shown
// state is derived from them: an item with descendants is checked when all
// of them are, unchecked when none is and partial otherwise; an item
// without descendants shows its own flag. A parent's own flag always
// equals "every descendant checked", so a click on a partial parent
// checks it fully.
//
// Item handles are integers that stay valid until DeleteAllItems; handles
// are never reused, so a handle kept across a DeleteAllItems refers to
// nothing. Operations given no item or a stale one do nothing and return
// 0, false or "". Not thread-safe: the owner keeps the tree unchanged while
// a job walks it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/host.h"
#include "sys/message_target.h"

namespace engine {

class CXHtmlTree : public FolderTree {
 public:
  // What the check box shows.
  enum class CheckState { Unchecked, Checked, Partial };
  // Where a new item goes among its parent's children.
  enum class InsertPosition { Last, First };
  // What changed, for a view that follows the model.
  enum class Change {
    ItemInserted,  // a new item; its ancestors' shown states are reported separately
    ItemChanged,   // the item's check flag, shown state or expansion
    AllDeleted,    // every item is gone (the handle passed is 0)
  };
  using ChangeCallback = std::function<void(Change, Node)>;
  using SelectionCallback = std::function<void(Node previous, Node selected)>;

  // The hit-test flag passed with WM_TREE_LABEL_CLICKED: the press was on
  // the item's label.
  static constexpr std::uintptr_t kHitOnLabel = 0x0004;

  CXHtmlTree() = default;
  CXHtmlTree(const CXHtmlTree&) = delete;
  CXHtmlTree& operator=(const CXHtmlTree&) = delete;

  void SetChangeCallback(ChangeCallback callback) { on_change_ = std::move(callback); }
  void SetSelectionCallback(SelectionCallback callback) { on_selection_ = std::move(callback); }
  // The window told about label clicks (WM_TREE_LABEL_CLICKED); may be null.
  void SetParentWindow(sys::MessageTarget* parent) { parent_window_ = parent; }

  // A new unchecked item with a check box below `parent` (0: a top-level
  // item). Every ancestor counts one more descendant. Returns 0 when
  // `parent` is not an item.
  Node InsertItem(const std::string& text, int image, int selected_image, Node parent,
                  InsertPosition position = InsertPosition::Last);

  void SetItemData(Node item, std::uint32_t data);
  std::uint32_t GetItemData(Node item) const;
  std::string GetItemText(Node item) const;
  int GetItemImage(Node item) const;
  int GetItemSelectedImage(Node item) const;

  // Gives `item` and every item below it the flag `checked`, then carries
  // the change up through the ancestors' counts and flags.
  void SetCheck(Node item, bool checked);
  // For an item with descendants: every descendant is checked; otherwise
  // the item's own flag.
  bool GetCheck(Node item) const;
  CheckState GetCheckState(Node item) const;
  // How many items of the whole tree GetCheck holds for.
  std::size_t GetCheckedCount() const;
  std::uint32_t GetDescendantCount(Node item) const;
  std::uint32_t GetCheckedDescendantCount(Node item) const;

  // The checked items in display order: an item, then its children, then
  // its next sibling, then up to its parent's next sibling. 0 at the end.
  Node GetFirstCheckedItem() const;
  Node GetNextCheckedItem(Node item) const;

  Node GetRootItem() const;  // the first top-level item
  Node GetParentItem(Node item) const;
  Node GetChildItem(Node item) const;  // the first child
  Node GetNextSiblingItem(Node item) const;
  // The item after `item` in display order, or 0.
  Node GetNextItem(Node item) const;

  void Expand(Node item) override;
  bool IsExpanded(Node item) const;

  // Moves the selection; the selection callback hears of a change.
  void SelectItem(Node item);
  Node GetSelectedItem() const { return selected_; }

  // A click on the item's check box: it takes the opposite of its own flag
  // (a partial parent becomes fully checked), then is selected.
  void ClickCheckBox(Node item);
  // A press on the item's label: it is selected and the parent window gets
  // WM_TREE_LABEL_CLICKED with the label hit flag and the item.
  void ClickLabel(Node item);

  // Removes every item; the selection is gone with them.
  void DeleteAllItems();
  std::size_t GetCount() const { return items_.size(); }

  // The preview scan's view of the tree.
  Node InsertRoot(const std::string& text, int icon) override;
  Node InsertChild(Node parent, const std::string& text, int icon, std::uint32_t note_id,
                   bool first) override;
  Node FindChild(Node parent, const std::string& text) const override;
  void SetChecked(Node node, bool checked) override { SetCheck(node, checked); }

 private:
  using Index = std::int32_t;
  static constexpr Index kNone = -1;

  struct Item {
    std::string text;
    int image = 0;
    int selected_image = 0;
    std::uint32_t data = 0;
    bool has_check_box = true;
    bool checked = false;
    bool expanded = false;
    std::uint32_t descendants = 0;
    std::uint32_t checked_descendants = 0;
    Index parent = kNone;
    Index first_child = kNone;
    Index last_child = kNone;
    Index next_sibling = kNone;
    Index previous_sibling = kNone;
  };

  // Finds the first child with a given text without walking the children.
  struct ChildKey {
    Index parent;
    std::string text;
    bool operator==(const ChildKey&) const = default;
  };
  struct ChildKeyHash {
    std::size_t operator()(const ChildKey& key) const;
  };

  Index IndexOf(Node item) const;  // kNone for no item or a stale one
  Node HandleOf(Index index) const { return index == kNone ? 0 : first_handle_ + index; }
  Index NextInDisplayOrder(Index index) const;
  // The next item in display order that is not below `top`, or kNone.
  Index NextOutside(Index index) const;
  bool IsChecked(const Item& item) const;
  // Carries a change of `index` up: every ancestor adds `delta` to its
  // checked descendants (and, for a new item, one to its descendants); its
  // flag becomes "every descendant checked", and a flag that turned passes
  // one more (or one less) on. Ancestors whose shown state changed are
  // reported.
  void CarryUp(Index index, std::int64_t delta, bool new_item);
  void Notify(Change change, Index index) const;

  std::vector<Item> items_;
  std::unordered_map<ChildKey, Index, ChildKeyHash> first_child_by_text_;
  Index first_top_ = kNone;
  Index last_top_ = kNone;
  Node first_handle_ = 1;  // the handle of items_[0]; grows past old handles on DeleteAllItems
  Node selected_ = 0;
  ChangeCallback on_change_;
  SelectionCallback on_selection_;
  sys::MessageTarget* parent_window_ = nullptr;
};

}  // namespace engine
