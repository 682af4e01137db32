// The view of the check-box folder tree: it follows the CXHtmlTree model
// through its callbacks and turns mouse presses into the model's clicks:
// a press on the box toggles it, a press on the label tells the window
// (WM_TREE_LABEL_CLICKED), a press elsewhere on the row selects it. From
// the keyboard, Space ticks the current folder as a press on its box does,
// and a move with the arrow keys (or Home, End, Page Up and Down) lists
// the folder reached as a press on its label does.
// The model's changes are gathered and shown together once the window
// thread is idle again, so a scan that adds thousands of folders builds
// their rows in a few bulk insertions rather than one row at a time.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QIcon>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "engine/check_box_tree.h"

namespace ui {

class CheckBoxTreeView : public QTreeWidget {
 public:
  CheckBoxTreeView(engine::CXHtmlTree& model, QWidget* parent = nullptr);
  ~CheckBoxTreeView() override;

  // The row of a model item, for tests; null when it has none. Shows the
  // model's gathered changes first.
  QTreeWidgetItem* ItemOf(engine::FolderTree::Node node);
  // Where the check box and the label of a row are drawn.
  QRect CheckBoxRect(QTreeWidgetItem* item);
  QRect LabelRect(QTreeWidgetItem* item);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The style's view of a row: its rectangle, check box, icon and text.
  QStyleOptionViewItem ItemOption(QTreeWidgetItem* item);
  void Changed(engine::CXHtmlTree::Change change, engine::FolderTree::Node node);
  // Shows every change gathered since the last time.
  void ShowChanges();
  // Adds rows for the children of `parent` (0: the top level) that have
  // none yet, each run of new siblings in one insertion at its place.
  void AddMissingChildren(engine::FolderTree::Node parent);
  QTreeWidgetItem* MakeItem(engine::FolderTree::Node node);
  QTreeWidgetItem* Existing(engine::FolderTree::Node node) const;
  void ShowState(engine::FolderTree::Node node);
  void ShowSelection(engine::FolderTree::Node node);

  engine::CXHtmlTree& model_;
  QIcon folder_icon_;
  std::unordered_map<engine::FolderTree::Node, QTreeWidgetItem*> items_;
  std::unordered_map<QTreeWidgetItem*, engine::FolderTree::Node> nodes_;
  // Changes not shown yet, and whether showing them is already queued.
  std::vector<engine::FolderTree::Node> inserted_;
  std::unordered_set<engine::FolderTree::Node> changed_;
  bool show_queued_ = false;
};

}  // namespace ui
