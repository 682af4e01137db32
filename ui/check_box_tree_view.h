// The view of the check-box folder tree: it follows the CXHtmlTree model
// through its callbacks and turns mouse presses into the model's clicks:
// a press on the box toggles it, a press on the label tells the window
// (WM_TREE_LABEL_CLICKED), a press elsewhere on the row selects it.
#pragma once

#include <unordered_map>

#include <QTreeWidget>

#include "engine/check_box_tree.h"

namespace ui {

class CheckBoxTreeView : public QTreeWidget {
 public:
  CheckBoxTreeView(engine::CXHtmlTree& model, QWidget* parent = nullptr);
  ~CheckBoxTreeView() override;

  // The row of a model item, for tests; null when it has none.
  QTreeWidgetItem* ItemOf(engine::FolderTree::Node node) const;
  // Where the check box and the label of a row are drawn.
  QRect CheckBoxRect(QTreeWidgetItem* item);
  QRect LabelRect(QTreeWidgetItem* item);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Changed(engine::CXHtmlTree::Change change, engine::FolderTree::Node node);
  void ShowState(engine::FolderTree::Node node);
  void ShowSelection(engine::FolderTree::Node node);

  engine::CXHtmlTree& model_;
  std::unordered_map<engine::FolderTree::Node, QTreeWidgetItem*> items_;
  std::unordered_map<QTreeWidgetItem*, engine::FolderTree::Node> nodes_;
};

}  // namespace ui
