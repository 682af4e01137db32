/*
 * Serves the preview rows to a Qt view. rowCount follows shown_, which only RowsReplaced updates,
 * inside a model reset, so the view learns of a new listing in one step. data also checks the
 * vector's own size, so a row missing from it gives an empty cell. For each column, data answers
 * the display, tooltip, decoration and sort roles.
 */
#include "ui/preview_items_model.h"

#include "notes/date_text.h"
#include "ui/pictures.h"

namespace ui {

qint64 DateSortKey(const std::string& date_text) {
  int p[6];  // month, day, year, hour, minute, second
  if (!notes::ParseDateTextLeniently(date_text, p)) return 0;
  // Packs year, month, day, hour, minute and second into pairs of decimal digits; 3/7/2021 9:5:4
  // gives 20210307090504.
  return ((((qint64{p[2]} * 100 + p[0]) * 100 + p[1]) * 100 + p[3]) * 100 + p[4]) * 100 + p[5];
}

PreviewItemsModel::PreviewItemsModel(const std::vector<engine::PreviewItem>& rows, QObject* parent)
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
    // Column 0 sorts by attachment (0 or 1) and column 4 by time; the other columns fall through
    // to sort by their display text.
    if (index.column() == 0) return int{row.HasAttachment};
    if (index.column() == 4) return DateSortKey(row.DateText);
    role = Qt::DisplayRole;
  }
  // Tooltips repeat each cell's display text, so a clipped cell can be read whole. Column 0 has no
  // text and gets a tooltip only when the row has attachments.
  if (role == Qt::ToolTipRole) {
    if (index.column() == 0) return row.HasAttachment ? QString("Has attachments") : QVariant();
    role = Qt::DisplayRole;
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 1:
      return QString::fromStdString(row.To);
    case 2:
      return QString::fromStdString(row.From);
    case 3:
      return QString::fromStdString(row.Subject);
    case 4:
      return QString::fromStdString(row.DateText);
    default:
      return QString();
  }
}

QVariant PreviewItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DecorationRole) return section == 0 ? QVariant(attachment_) : QVariant();
  if (role != Qt::DisplayRole) return {};
  static const char* const kTitles[kColumns] = {"", "To", "From", "Subject", "Date/Time"};
  return section >= 0 && section < kColumns ? QString(kTitles[section]) : QVariant();
}

}  // namespace ui
