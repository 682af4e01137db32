/*
 * Shows a CXHtmlTree as a QTreeWidget and sends user input back to the model, which stays the
 * source of truth. The model reports inserts and changes through callbacks. These are queued and
 * flushed together on a zero-delay timer, or earlier by any method that needs current rows. Two
 * maps link each model node to its row and back. Check states and selection flow only from the
 * model to the rows; presses and keys call the model, and its callbacks update the rows.
 */
#include "ui/check_box_tree_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <utility>

#include "ui/pictures.h"

namespace ui {

using Node = engine::FolderTree::Node;

// The callbacks registered here capture `this`; the destructor removes them.
CheckBoxTreeView::CheckBoxTreeView(engine::CXHtmlTree& model, QWidget* parent)
    : QTreeWidget(parent), model_(model), folder_icon_(Picture("folder")) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  model_.SetChangeCallback(
      [this](engine::CXHtmlTree::Change change, Node node) { Changed(change, node); });
  model_.SetSelectionCallback([this](Node, Node selected) { ShowSelection(selected); });
  // Keys move the model's selection too.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    // Nodes that are already selected are skipped. ShowSelection blocks signals while it sets the
    // current row, so that path does not echo back either.
    auto it = nodes_.find(current);
    if (it != nodes_.end() && model_.GetSelectedItem() != it->second) model_.SelectItem(it->second);
  });
}

// Clears both callbacks, so the model never calls into a destroyed view.
CheckBoxTreeView::~CheckBoxTreeView() {
  model_.SetChangeCallback(nullptr);
  model_.SetSelectionCallback(nullptr);
}

QTreeWidgetItem* CheckBoxTreeView::Existing(Node node) const {
  auto it = items_.find(node);
  return it == items_.end() ? nullptr : it->second;
}

// Flushes pending changes first, so that a node inserted moments ago already has a row.
QTreeWidgetItem* CheckBoxTreeView::ItemOf(Node node) {
  ShowChanges();
  return Existing(node);
}

void CheckBoxTreeView::Changed(engine::CXHtmlTree::Change change, Node node) {
  switch (change) {
    case engine::CXHtmlTree::Change::AllDeleted: {
      // Signals are blocked so that clearing the rows does not report a current-item change to the
      // model. The pending queues are dropped, because their nodes no longer exist.
      const QSignalBlocker blocker(this);
      clear();
      items_.clear();
      nodes_.clear();
      inserted_.clear();
      changed_.clear();
      return;
    }
    case engine::CXHtmlTree::Change::ItemInserted:
      inserted_.push_back(node);
      break;
    case engine::CXHtmlTree::Change::ItemChanged:
      changed_.insert(node);
      break;
  }
  // Only one flush is queued per batch of changes, however many arrive before the event loop runs
  // it.
  if (show_queued_) return;
  show_queued_ = true;
  QTimer::singleShot(0, this, [this] { ShowChanges(); });
}

void CheckBoxTreeView::ShowChanges() {
  // The flag is cleared first, so a change reported during the flush queues a new one.
  show_queued_ = false;
  if (inserted_.empty() && changed_.empty()) return;
  const std::vector<Node> inserted = std::exchange(inserted_, {});
  std::unordered_set<Node> changed = std::exchange(changed_, {});
  setUpdatesEnabled(false);
  // A parent is met before its children: it was inserted before them, so
  // its own parent comes up no later than it.
  std::vector<Node> parents;
  std::unordered_set<Node> seen;
  // For example, if A and B are inserted at the top level and then A1 and A2 under A, the parents
  // are [0, A]. The first pass makes rows A and B, and the second finds A's row and adds A1 and A2
  // under it.
  for (Node node : inserted) {
    const Node parent = model_.GetParentItem(node);
    if (seen.insert(parent).second) parents.push_back(parent);
  }
  for (Node parent : parents) AddMissingChildren(parent);
  // New rows took their check state when they were made; the model opens
  // rows only once they are in the view.
  for (Node node : inserted) {
    // New rows already took their state in MakeItem, so they are not shown again.
    changed.erase(node);
    if (QTreeWidgetItem* item = Existing(node); item && model_.IsExpanded(node))
      item->setExpanded(true);
  }
  for (Node node : changed) ShowState(node);
  setUpdatesEnabled(true);
}

void CheckBoxTreeView::AddMissingChildren(Node parent) {
  QTreeWidgetItem* parent_item = Existing(parent);
  // A parent of 0 stands for the top level and needs no row. Any other parent without a row gets
  // no children here.
  if (parent != 0 && !parent_item) return;
  auto insert = [&](int at, const QList<QTreeWidgetItem*>& run) {
    if (parent_item)
      parent_item->insertChildren(at, run);
    else
      insertTopLevelItems(at, run);
  };
  QList<QTreeWidgetItem*> run;
  int run_at = 0;
  // Suppose the children are [x, a, b, y, c] and x and y already have rows. Then a and b go in as
  // one insertion at index 1 when y is met, and c goes in at index 4 after the loop. Each index is
  // right because earlier runs are already inserted.
  int position = 0;  // the place of the child in hand among its siblings
  for (Node child = parent ? model_.GetChildItem(parent) : model_.GetRootItem(); child;
       child = model_.GetNextSiblingItem(child), ++position) {
    if (Existing(child)) {
      if (!run.isEmpty()) insert(run_at, std::exchange(run, {}));
      continue;
    }
    if (run.isEmpty()) run_at = position;
    run.push_back(MakeItem(child));
  }
  if (!run.isEmpty()) insert(run_at, run);
}

QTreeWidgetItem* CheckBoxTreeView::MakeItem(Node node) {
  auto* item = new QTreeWidgetItem({QString::fromStdString(model_.GetItemText(node))});
  item->setIcon(0, folder_icon_);
  // ItemIsUserCheckable is left out, so Qt never toggles the box by itself; only the model's
  // state, through ShowState, sets it.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  // Both maps are filled before ShowState, which finds the row through items_.
  items_[node] = item;
  nodes_[item] = node;
  ShowState(node);
  return item;
}

void CheckBoxTreeView::ShowState(Node node) {
  QTreeWidgetItem* item = Existing(node);
  if (!item) return;
  // Each model state maps to the Qt check state of the same name.
  switch (model_.GetCheckState(node)) {
    case engine::CXHtmlTree::CheckState::Checked:
      item->setCheckState(0, Qt::Checked);
      break;
    case engine::CXHtmlTree::CheckState::Partial:
      item->setCheckState(0, Qt::PartiallyChecked);
      break;
    case engine::CXHtmlTree::CheckState::Unchecked:
      item->setCheckState(0, Qt::Unchecked);
      break;
  }
  // The user may open and close rows; the model only ever opens them.
  if (model_.IsExpanded(node) && item->treeWidget()) item->setExpanded(true);
}

void CheckBoxTreeView::ShowSelection(Node node) {
  QTreeWidgetItem* item = ItemOf(node);
  // Signals are blocked so setting the current row does not trigger the currentItemChanged
  // handler. A null item leaves nothing current and nothing selected.
  const QSignalBlocker blocker(this);
  setCurrentItem(item);
  if (!item) clearSelection();
}

QStyleOptionViewItem CheckBoxTreeView::ItemOption(QTreeWidgetItem* item) {
  QStyleOptionViewItem option;
  // The option is built as the view's delegate would build it for drawing, so the style computes
  // the same rectangles that appear on screen.
  initViewItemOption(&option);
  const QModelIndex index = indexFromItem(item);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                     QStyleOptionViewItem::HasDecoration;
  option.icon = item->icon(0);
  option.text = item->text(0);
  option.index = index;
  return option;
}

QRect CheckBoxTreeView::CheckBoxRect(QTreeWidgetItem* item) {
  const QStyleOptionViewItem option = ItemOption(item);
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QRect CheckBoxTreeView::LabelRect(QTreeWidgetItem* item) {
  const QStyleOptionViewItem option = ItemOption(item);
  QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  // The label is capped at the text width plus 8 pixels. For example, a 40-pixel name in a
  // 200-pixel text area gives 48, so a press on the blank space to its right selects the row
  // instead of clicking the label.
  text.setWidth(qMin(text.width(), fontMetrics().horizontalAdvance(item->text(0)) + 8));
  return text;
}

void CheckBoxTreeView::mousePressEvent(QMouseEvent* event) {
  // Flushes pending changes so itemAt finds rows for recently inserted folders.
  ShowChanges();
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  auto it = nodes_.find(item);
  // Presses other than the left button, and presses on empty space, get Qt's default handling.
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

void CheckBoxTreeView::keyPressEvent(QKeyEvent* event) {
  ShowChanges();
  auto current = [this]() -> Node {
    auto it = nodes_.find(currentItem());
    return it == nodes_.end() ? 0 : it->second;
  };
  // Space with no modifiers toggles the current folder's box. The event is accepted without the
  // base class seeing it.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    if (const Node node = current()) model_.ClickCheckBox(node);
    return event->accept();
  }
  // The current node is noted before Qt moves the cursor, so only a move to a different row clicks
  // the label.
  const Node before = current();
  QTreeWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      if (const Node after = current(); after && after != before) model_.ClickLabel(after);
      break;
    default:
      break;
  }
}

void CheckBoxTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is two presses; it must not toggle twice more.
  event->accept();
}

}  // namespace ui
