#include "ui/advance_setting_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/popup_window.h"

namespace ui {
namespace {

template <typename T>
T* Named(T* widget, const char* name, int id) {
  widget->setObjectName(name);
  widget->setProperty("controlId", id);
  return widget;
}

}  // namespace

Advancesettingdlg::Advancesettingdlg(app::CLotusNotesApp& app, const WindowServices& services,
                                     QWidget* parent)
    : QDialog(parent), rules_(app, *services.Prompter, *services.Chooser) {
  setObjectName("AdvanceSetting");
  setWindowTitle("Advance setting");
  auto* layout = new QVBoxLayout(this);

  auto* database = new QGroupBox("Database Option:", this);
  auto* database_grid = new QGridLayout(database);
  exclude_all_ = Named(new QCheckBox("Exclude All Folder", database), "ExcludeAllFolder", 1043);
  remove_encryption_ =
      Named(new QCheckBox("Remove Encryption", database), "RemoveEncryption", 1029);
  save_doclink_ = Named(new QCheckBox("Save DocLink", database), "SaveDocLink", 1056);
  save_internet_header_ =
      Named(new QCheckBox("Save Internet Header", database), "SaveInternetHeader", 1057);
  database_grid->addWidget(exclude_all_, 0, 0);
  database_grid->addWidget(remove_encryption_, 0, 1);
  database_grid->addWidget(save_doclink_, 1, 0);
  database_grid->addWidget(save_internet_header_, 1, 1);
  classic_layout_ = Named(new QCheckBox("Classic file layout", database), "ClassicLayout", 0);
  classic_layout_->setToolTip(
      "Write the files byte for byte as the original program did, instead of files that "
      "every mail, calendar and contact program reads");
  database_grid->addWidget(classic_layout_, 2, 0, 1, 2);
  layout->addWidget(database);

  translate_ = Named(new QCheckBox("Email Address Translation:", this), "Translate", 1031);
  layout->addWidget(translate_);
  auto* translation = new QGridLayout;
  smtp_ = Named(new QRadioButton("Set SMTP Manually", this), "SmtpManually", 1034);
  formats_ = Named(new QComboBox(this), "SmtpFormat", 1040);
  for (const char* pattern : app::kSmtpPatterns) formats_->addItem(pattern);
  domain_ = Named(new QLineEdit(this), "Domain", 1037);
  csv_ = Named(new QRadioButton("Add CSV File", this), "CsvFile", 1035);
  csv_path_ = Named(new QLineEdit(this), "CsvPath", 1041);
  csv_browse_ = Named(new QPushButton("...", this), "CsvBrowse", 1044);
  csv_browse_->setAutoDefault(false);
  translation->addWidget(smtp_, 0, 0, 1, 3);
  translation->addWidget(new QLabel("SMTP Format:", this), 1, 0);
  translation->addWidget(formats_, 1, 1, 1, 2);
  translation->addWidget(new QLabel("Domain Name:", this), 2, 0);
  translation->addWidget(domain_, 2, 1, 1, 2);
  translation->addWidget(csv_, 3, 0, 1, 3);
  translation->addWidget(new QLabel("Select CSV File:", this), 4, 0);
  translation->addWidget(csv_path_, 4, 1);
  translation->addWidget(csv_browse_, 4, 2);
  translation->addWidget(new QLabel("File Format of CSV File should be like: ", this), 5, 0);
  auto* sample = Named(new QLabel(QString::fromStdString(services.SampleCsv), this), "SampleCsv", 1045);
  sample->setTextInteractionFlags(Qt::TextSelectableByMouse);
  translation->addWidget(sample, 5, 1, 1, 2);
  layout->addLayout(translation);

  mapping_ = Named(new QCheckBox("Custom Folder(s) Mapping:", this), "FolderMapping", 1032);
  layout->addWidget(mapping_);
  auto* mapping = new QGridLayout;
  folders_ = Named(new QComboBox(this), "Folders", 1030);
  for (const char* folder : app::kSystemFolderNames) folders_->addItem(folder);
  new_name_ = Named(new QLineEdit(this), "NewFolderName", 1038);
  save_ = Named(new QPushButton("Save", this), "SaveFolderName", 1039);
  save_->setAutoDefault(false);
  mapping->addWidget(new QLabel("Select Folder:", this), 0, 0);
  mapping->addWidget(folders_, 0, 1);
  mapping->addWidget(new QLabel("Change Folder Name:", this), 1, 0);
  mapping->addWidget(new_name_, 1, 1);
  mapping->addWidget(save_, 1, 2);
  layout->addLayout(mapping);

  auto* bottom = new QHBoxLayout;
  auto* ok = PictureButton(this, "&OK", "Keep these settings", "ok", "Ok", 1);
  auto* cancel = PictureButton(this, "&Cancel", "Close without keeping the changes", "cancel", "Cancel", 2);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);

  auto refresh_after = [this](auto operation) {
    return [this, operation] {
      TakeControls();
      operation();
      Refresh();
    };
  };
  connect(translate_, &QCheckBox::clicked, this,
          refresh_after([this] { rules_.SetTranslate(translate_->isChecked()); }));
  connect(smtp_, &QRadioButton::clicked, this, refresh_after([this] { rules_.ChooseSmtpManually(); }));
  connect(csv_, &QRadioButton::clicked, this, refresh_after([this] { rules_.ChooseCsvFile(); }));
  connect(mapping_, &QCheckBox::clicked, this,
          refresh_after([this] { rules_.SetFolderMapping(mapping_->isChecked()); }));
  connect(csv_browse_, &QPushButton::clicked, this, refresh_after([this] { rules_.BrowseCsv(); }));
  connect(folders_, &QComboBox::activated, this,
          refresh_after([this] { rules_.ChooseFolder(folders_->currentIndex()); }));
  connect(save_, &QPushButton::clicked, this, refresh_after([this] { rules_.SaveFolderName(); }));
  connect(ok, &QPushButton::clicked, this, &Advancesettingdlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  rules_.Open();
  Refresh();
  resize(DialogUnits(this, 375, 290));
}

void Advancesettingdlg::TakeControls() {
  rules_.ExcludeAllFolder = exclude_all_->isChecked();
  rules_.RemoveEncryption = remove_encryption_->isChecked();
  rules_.SaveDocLink = save_doclink_->isChecked();
  rules_.SaveInternetHeader = save_internet_header_->isChecked();
  rules_.ClassicLayout = classic_layout_->isChecked();
  rules_.Translate = translate_->isChecked();
  rules_.FormatIndex = formats_->currentIndex();
  rules_.Domain = domain_->text().toStdString();
  rules_.CsvPath = csv_path_->text().toStdString();
  rules_.FolderMapping = mapping_->isChecked();
  rules_.FolderIndex = folders_->currentIndex();
  rules_.NewFolderName = new_name_->text().toStdString();
}

void Advancesettingdlg::Refresh() {
  exclude_all_->setEnabled(rules_.ExcludeAllFolderEnabled());
  exclude_all_->setChecked(rules_.ExcludeAllFolderEnabled() && rules_.ExcludeAllFolder);
  remove_encryption_->setChecked(rules_.RemoveEncryption);
  save_doclink_->setChecked(rules_.SaveDocLink);
  save_internet_header_->setChecked(rules_.SaveInternetHeader);
  classic_layout_->setChecked(rules_.ClassicLayout);
  translate_->setChecked(rules_.Translate);
  smtp_->setChecked(rules_.SmtpManually);
  csv_->setChecked(!rules_.SmtpManually);
  smtp_->setEnabled(rules_.RadiosEnabled());
  csv_->setEnabled(rules_.RadiosEnabled());
  formats_->setCurrentIndex(rules_.FormatIndex);
  formats_->setEnabled(rules_.SmtpControlsEnabled());
  domain_->setText(QString::fromStdString(rules_.Domain));
  domain_->setEnabled(rules_.SmtpControlsEnabled());
  csv_path_->setText(QString::fromStdString(rules_.CsvPath));
  csv_path_->setEnabled(rules_.CsvControlsEnabled());
  csv_browse_->setEnabled(rules_.CsvControlsEnabled());
  mapping_->setChecked(rules_.FolderMapping);
  folders_->setCurrentIndex(rules_.FolderIndex);
  for (QWidget* control : std::initializer_list<QWidget*>{folders_, new_name_, save_})
    control->setEnabled(rules_.FolderControlsEnabled());
  new_name_->setText(QString::fromStdString(rules_.NewFolderName));
}

void Advancesettingdlg::accept() {
  TakeControls();
  if (rules_.Ok()) QDialog::accept();
}

}  // namespace ui
