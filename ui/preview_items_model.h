// The preview window's item list as a Qt model over the rows the preview
// rules keep (the listed folder's entries, newest first): a new listing is
// one reset, and the view asks only for the rows it draws. Each cell's
// whole text is its tooltip, and kSortRole gives the order a click on a
// column's title sorts by (dates by their time, not their text).
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QIcon>

#include "engine/nsf_exporter.h"

namespace ui {

// "M/D/YYYY h:m:s" as a number that sorts in time order; 0 for any other
// text.
qint64 DateSortKey(const std::string& date_text);

class PreviewItemsModel : public QAbstractTableModel {
 public:
  // The columns: the attachment picture, To, From, Subject, Date/Time.
  static constexpr int kColumns = 5;
  static constexpr int kSortRole = Qt::UserRole + 1;

  explicit PreviewItemsModel(const std::vector<engine::PreviewItem>& rows,
                             QObject* parent = nullptr);

  // The rows have been replaced.
  void RowsReplaced();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const std::vector<engine::PreviewItem>& rows_;
  int shown_ = 0;
  QIcon attachment_;
};

}  // namespace ui
