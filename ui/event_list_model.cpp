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
  // A row is one line of the list: the line breaks a log text carries
  // ("Database Extracted Successfully\r\n") would make the view cut it
  // short with an ellipsis, so they are shown as single blanks.
  QString text = QString::fromStdString(rows_[static_cast<std::size_t>(index.row())]);
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.trimmed();
}

}  // namespace ui
