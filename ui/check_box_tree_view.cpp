#include "ui/check_box_tree_view.h"

#include <QMouseEvent>
#include <QStyleOptionViewItem>

#include "ui/pictures.h"

namespace ui {

using Node = engine::FolderTree::Node;

CheckBoxTreeView::CheckBoxTreeView(engine::CXHtmlTree& model, QWidget* parent)
    : QTreeWidget(parent), model_(model) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  model_.SetChangeCallback([this](engine::CXHtmlTree::Change change, Node node) {
    Changed(change, node);
  });
  model_.SetSelectionCallback([this](Node, Node selected) { ShowSelection(selected); });
  // Keys move the model's selection too.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    auto it = nodes_.find(current);
    if (it != nodes_.end() && model_.GetSelectedItem() != it->second) model_.SelectItem(it->second);
  });
}

CheckBoxTreeView::~CheckBoxTreeView() {
  model_.SetChangeCallback(nullptr);
  model_.SetSelectionCallback(nullptr);
}

QTreeWidgetItem* CheckBoxTreeView::ItemOf(Node node) const {
  auto it = items_.find(node);
  return it == items_.end() ? nullptr : it->second;
}

void CheckBoxTreeView::Changed(engine::CXHtmlTree::Change change, Node node) {
  switch (change) {
    case engine::CXHtmlTree::Change::AllDeleted: {
      const QSignalBlocker blocker(this);
      clear();
      items_.clear();
      nodes_.clear();
      return;
    }
    case engine::CXHtmlTree::Change::ItemInserted: {
      const Node parent = model_.GetParentItem(node);
      // The new item's place among its siblings, as the model keeps them.
      int index = 0;
      for (Node sibling = parent ? model_.GetChildItem(parent) : model_.GetRootItem();
           sibling && sibling != node; sibling = model_.GetNextSiblingItem(sibling))
        ++index;
      auto* item = new QTreeWidgetItem({QString::fromStdString(model_.GetItemText(node))});
      item->setIcon(0, Picture("folder"));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (QTreeWidgetItem* parent_item = ItemOf(parent))
        parent_item->insertChild(index, item);
      else
        insertTopLevelItem(index, item);
      items_[node] = item;
      nodes_[item] = node;
      ShowState(node);
      return;
    }
    case engine::CXHtmlTree::Change::ItemChanged:
      ShowState(node);
      return;
  }
}

void CheckBoxTreeView::ShowState(Node node) {
  QTreeWidgetItem* item = ItemOf(node);
  if (!item) return;
  switch (model_.GetCheckState(node)) {
    case engine::CXHtmlTree::CheckState::Checked: item->setCheckState(0, Qt::Checked); break;
    case engine::CXHtmlTree::CheckState::Partial:
      item->setCheckState(0, Qt::PartiallyChecked);
      break;
    case engine::CXHtmlTree::CheckState::Unchecked: item->setCheckState(0, Qt::Unchecked); break;
  }
  // The user may open and close rows; the model only ever opens them.
  if (model_.IsExpanded(node)) item->setExpanded(true);
}

void CheckBoxTreeView::ShowSelection(Node node) {
  const QSignalBlocker blocker(this);
  QTreeWidgetItem* item = ItemOf(node);
  setCurrentItem(item);
  if (!item) clearSelection();
}

QRect CheckBoxTreeView::CheckBoxRect(QTreeWidgetItem* item) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex index = indexFromItem(item);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                     QStyleOptionViewItem::HasDecoration;
  option.icon = item->icon(0);
  option.text = item->text(0);
  option.index = index;
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QRect CheckBoxTreeView::LabelRect(QTreeWidgetItem* item) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex index = indexFromItem(item);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                     QStyleOptionViewItem::HasDecoration;
  option.icon = item->icon(0);
  option.text = item->text(0);
  option.index = index;
  QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  text.setWidth(qMin(text.width(), fontMetrics().horizontalAdvance(item->text(0)) + 8));
  return text;
}

void CheckBoxTreeView::mousePressEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  auto it = nodes_.find(item);
  if (event->button() != Qt::LeftButton || it == nodes_.end())
    return QTreeWidget::mousePressEvent(event);
  const QPoint point = event->position().toPoint();
  const Node node = it->second;
  if (CheckBoxRect(item).contains(point))
    model_.ClickCheckBox(node);
  else if (LabelRect(item).contains(point))
    model_.ClickLabel(node);
  else if (point.x() >= visualItemRect(item).left())
    model_.SelectItem(node);
  else
    QTreeWidget::mousePressEvent(event);  // the branch sign opens and closes
}

void CheckBoxTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is two presses; it must not toggle twice more.
  event->accept();
}

}  // namespace ui
