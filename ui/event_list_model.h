// The progress window's event list as a Qt model over the rows the run's
// rules keep: the view asks only for the rows it draws, and the rows of a
// batch arrive in one insertion.
#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>

namespace ui {

class EventListModel : public QAbstractListModel {
 public:
  explicit EventListModel(const std::vector<std::string>& rows, QObject* parent = nullptr)
      : QAbstractListModel(parent), rows_(rows) {}

  // Shows the rows added to the list since the last call; false when there
  // were none.
  bool ShowNewRows();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const std::vector<std::string>& rows_;
  int shown_ = 0;
};

}  // namespace ui
