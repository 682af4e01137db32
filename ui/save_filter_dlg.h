// The export options dialog: destination folder, where mail and the
// calendars and contacts go (files, an IMAP server, a CalDAV/CardDAV
// server), a predefined period or manual date ranges, and the way to the
// advanced settings. The rules live in SaveFilterRules and
// ServerDestinationRules; the dialog shows them and calls one operation per
// control.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "engine/save_filter_rules.h"
#include "ui/server_destination_rules.h"
#include "ui/window_services.h"

namespace ui {

class savefilterDlg : public QDialog {
 public:
  savefilterDlg(app::CLotusNotesApp& app, const WindowServices& services,
                QWidget* parent = nullptr);

  engine::SaveFilterRules& Rules() { return rules_; }
  ServerDestinationRules& Server() { return server_; }

 protected:
  void accept() override;

 private:
  void Refresh();
  void TakePickers();
  // The destination and server fields as typed, into the rules.
  void TakeTypedFields();

  app::CLotusNotesApp& app_;
  const WindowServices& services_;
  engine::SaveFilterRules rules_;
  ServerDestinationRules server_;
  QLineEdit* destination_;
  QRadioButton* to_folder_;
  QRadioButton* to_server_;
  QLineEdit* server_url_;
  QCheckBox* to_dav_;
  QLineEdit* dav_url_;
  QLineEdit* server_user_;
  QLineEdit* server_password_;
  QLineEdit* ca_file_;
  QPushButton* ca_browse_;
  QRadioButton* predefined_;
  QRadioButton* manual_;
  QComboBox* periods_;
  QDateEdit* start_;
  QDateEdit* end_;
  QTreeWidget* ranges_;
  QPushButton* add_;
  QPushButton* remove_;
};

}  // namespace ui
