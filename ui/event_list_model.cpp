#include "ui/event_list_model.h"

namespace ui {

bool EventListModel::ShowNewRows() {
  const int count = static_cast<int>(rows_.size());
  if (count <= shown_) return false;
  beginInsertRows(QModelIndex(), shown_, count - 1);
  shown_ = count;
  endInsertRows();
  return true;
}

int EventListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) return {};
  return QString::fromStdString(rows_[static_cast<std::size_t>(index.row())]);
}

}  // namespace ui
