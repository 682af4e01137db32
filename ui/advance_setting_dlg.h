// The advanced settings dialog: database options, the output files (MBOX
// or EML, standard or classic layout), address translation and
// folder-name mapping, one field under the other. The rules live in
// AdvanceSettingRules; the dialog shows them, calls one operation per
// control, and offers the options of the last OK again at the next start.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "engine/advance_setting_rules.h"
#include "ui/output_choice_rules.h"
#include "ui/window_services.h"

namespace ui {

class Advancesettingdlg : public QDialog {
 public:
  Advancesettingdlg(app::CLotusNotesApp& app, const WindowServices& services,
                    QWidget* parent = nullptr);

  engine::AdvanceSettingRules& Rules() { return rules_; }
  const OutputChoiceRules& Choices() const { return choices_; }

  // Mails go to an IMAP server: the mail file choices and the tree do not
  // apply.
  void SetMailsToServer(bool on);

 protected:
  void accept() override;

 private:
  void TakeControls();
  void Refresh();
  // The options kept from the last OK, put into the rules once opened.
  void TakeRemembered();
  void Remember();

  app::CLotusNotesApp& app_;
  engine::AdvanceSettingRules rules_;
  OutputChoiceRules choices_;
  QCheckBox* exclude_all_;
  QCheckBox* remove_encryption_;
  QCheckBox* save_doclink_;
  QCheckBox* save_internet_header_;
  QCheckBox* classic_layout_;
  QRadioButton* mbox_files_;
  QRadioButton* eml_files_;
  QRadioButton* maildir_;
  QCheckBox* thunderbird_tree_;
  QRadioButton* vcard3_;
  QRadioButton* vcard4_;
  QCheckBox* combine_;
  QCheckBox* translate_;
  QRadioButton* smtp_;
  QComboBox* formats_;
  QLineEdit* domain_;
  QRadioButton* csv_;
  QLineEdit* csv_path_;
  QPushButton* csv_browse_;
  QLabel* sample_;
  QCheckBox* mapping_;
  QComboBox* folders_;
  QLineEdit* new_name_;
  QPushButton* save_;
};

}  // namespace ui
