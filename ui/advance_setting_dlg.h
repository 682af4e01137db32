// The advanced settings dialog: database options, address translation and
// folder-name mapping. The rules live in AdvanceSettingRules; the dialog
// shows them and calls one operation per control.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "engine/advance_setting_rules.h"
#include "ui/window_services.h"

namespace ui {

class Advancesettingdlg : public QDialog {
 public:
  Advancesettingdlg(app::CLotusNotesApp& app, const WindowServices& services,
                    QWidget* parent = nullptr);

  engine::AdvanceSettingRules& Rules() { return rules_; }

 protected:
  void accept() override;

 private:
  void TakeControls();
  void Refresh();

  engine::AdvanceSettingRules rules_;
  QCheckBox* exclude_all_;
  QCheckBox* remove_encryption_;
  QCheckBox* save_doclink_;
  QCheckBox* save_internet_header_;
  QCheckBox* classic_layout_;
  QCheckBox* translate_;
  QRadioButton* smtp_;
  QComboBox* formats_;
  QLineEdit* domain_;
  QRadioButton* csv_;
  QLineEdit* csv_path_;
  QPushButton* csv_browse_;
  QCheckBox* mapping_;
  QComboBox* folders_;
  QLineEdit* new_name_;
  QPushButton* save_;
};

}  // namespace ui
