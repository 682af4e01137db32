#include "ui/preview_items_model.h"

#include <cstdio>

#include "ui/pictures.h"

namespace ui {

qint64 DateSortKey(const std::string& date_text) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(date_text.c_str(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute,
                  &second) < 3)
    return 0;
  return ((((qint64{year} * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

PreviewItemsModel::PreviewItemsModel(const std::vector<engine::PreviewItem>& rows,
                                     QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), attachment_(Picture("attachment")) {}

void PreviewItemsModel::RowsReplaced() {
  beginResetModel();
  shown_ = static_cast<int>(rows_.size());
  endResetModel();
}

int PreviewItemsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int PreviewItemsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant PreviewItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_ ||
      static_cast<std::size_t>(index.row()) >= rows_.size())
    return {};
  const engine::PreviewItem& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DecorationRole)
    return index.column() == 0 && row.HasAttachment ? QVariant(attachment_) : QVariant();
  if (role == kSortRole) {
    if (index.column() == 0) return int{row.HasAttachment};
    if (index.column() == 4) return DateSortKey(row.DateText);
    role = Qt::DisplayRole;
  }
  if (role == Qt::ToolTipRole) {
    if (index.column() == 0) return row.HasAttachment ? QString("Has attachments") : QVariant();
    role = Qt::DisplayRole;
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 1: return QString::fromStdString(row.To);
    case 2: return QString::fromStdString(row.From);
    case 3: return QString::fromStdString(row.Subject);
    case 4: return QString::fromStdString(row.DateText);
    default: return QString();
  }
}

QVariant PreviewItemsModel::headerData(int section, Qt::Orientation orientation,
                                       int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DecorationRole) return section == 0 ? QVariant(attachment_) : QVariant();
  if (role != Qt::DisplayRole) return {};
  static const char* const kTitles[kColumns] = {"", "To", "From", "Subject", "Date/Time"};
  return section >= 0 && section < kColumns ? QString(kTitles[section]) : QVariant();
}

}  // namespace ui
