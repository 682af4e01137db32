/*
 * Builds the advanced settings dialog and keeps its controls in step with two rule objects:
 * AdvanceSettingRules for the database, address and folder-name settings, and OutputChoiceRules
 * for which output choices apply. Every user action follows the same cycle. TakeControls copies
 * all controls into the rules, the action's operation runs, and Refresh writes the rules back into
 * every control and sets which controls are enabled. Opening the dialog loads the rules and then
 * the remembered options. OK checks the rules, applies the output choices to the application
 * settings, and stores the options under fixed settings keys so the next start offers them again.
 */
#include "ui/advance_setting_dlg.h"

#include <array>
#include <utility>

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/popup_window.h"
#include "ui/window_memory.h"

namespace ui {
namespace {

// Sets the object name and stores `id` as the "controlId" property, then returns the same pointer,
// so a control can be created, named and assigned in one expression.
template <typename T>
T* Named(T* widget, const char* name, int id) {
  widget->setObjectName(name);
  widget->setProperty("controlId", id);
  return widget;
}

}  // namespace

Advancesettingdlg::Advancesettingdlg(app::CLotusNotesApp& app, const WindowServices& services,
                                     QWidget* parent)
    : QDialog(parent), app_(app), rules_(app, *services.Prompter, *services.Chooser) {
  setObjectName("AdvanceSetting");
  setWindowTitle("Advance setting");
  auto* layout = new QVBoxLayout(this);

  auto* database = new QGroupBox("Database options", this);
  auto* database_rows = new QVBoxLayout(database);
  exclude_all_ = Named(new QCheckBox("E&xclude All Folder", database), "ExcludeAllFolder", 1043);
  remove_encryption_ =
      Named(new QCheckBox("Remove Encr&yption", database), "RemoveEncryption", 1029);
  save_doclink_ = Named(new QCheckBox("Save &DocLink", database), "SaveDocLink", 1056);
  save_internet_header_ =
      Named(new QCheckBox("Save &Internet Header", database), "SaveInternetHeader", 1057);
  // The four database options are stacked one per row in the order listed.
  for (QWidget* row : {exclude_all_, remove_encryption_, save_doclink_, save_internet_header_})
    database_rows->addWidget(row);
  layout->addWidget(database);

  auto* output = new QGroupBox("Output files", this);
  auto* output_rows = new QVBoxLayout(output);
  mbox_files_ = Named(new QRadioButton("One &MBOX file per folder", output), "MboxFiles", 0);
  eml_files_ = Named(new QRadioButton("One &EML file per mail", output), "EmlFiles", 0);
  maildir_ = Named(new QRadioButton("One Maildir++ &tree per database", output), "Maildir", 0);
  classic_layout_ = Named(new QCheckBox("Classic file layo&ut", output), "ClassicLayout", 0);
  classic_layout_->setToolTip(
      "Write the files byte for byte as the original program did, instead of files that "
      "every mail, calendar and contact program reads");
  thunderbird_tree_ =
      Named(new QCheckBox("T&hunderbird folder tree", output), "ThunderbirdTree", 0);
  thunderbird_tree_->setToolTip(
      "Each folder's mails in a file of its name and its subfolders under NAME.sbd, as "
      "Thunderbird's Local Folders keep them (MBOX files of the standard layout only)");
  vcard3_ = Named(new QRadioButton("vCard &3.0 contact cards", output), "Vcard3", 0);
  vcard4_ = Named(new QRadioButton("vCard &4.0 contact cards", output), "Vcard4", 0);
  vcard4_->setToolTip("Cards as RFC 6350 describes them (standard layout only)");
  combine_ =
      Named(new QCheckBox("Calendars and contacts com&bined per folder", output), "Combine", 0);
  combine_->setToolTip(
      "Each folder's calendar entries in one .ics file and its cards in one .vcf file, for "
      "programs that import one file at a time (standard layout only)");
  // The two sets of radio buttons share the group box, not their choice.
  for (auto set : {std::initializer_list<QAbstractButton*>{mbox_files_, eml_files_, maildir_},
                   std::initializer_list<QAbstractButton*>{vcard3_, vcard4_}}) {
    // Each group is exclusive and is owned by the group box. Radio buttons that share a parent
    // widget would otherwise all form one choice, so the vCard buttons would clear the mail-file
    // buttons.
    auto* buttons = new QButtonGroup(output);
    for (QAbstractButton* button : set) buttons->addButton(button);
  }
  auto* cards = new QHBoxLayout;
  cards->addWidget(vcard3_);
  cards->addWidget(vcard4_);
  cards->addStretch();
  for (QWidget* row : std::initializer_list<QWidget*>{mbox_files_, eml_files_, maildir_,
                                                      thunderbird_tree_, classic_layout_})
    output_rows->addWidget(row);
  output_rows->addLayout(cards);
  output_rows->addWidget(combine_);
  layout->addWidget(output);

  auto* addresses = new QGroupBox("Addresses", this);
  auto* address_rows = new QFormLayout(addresses);
  translate_ = Named(new QCheckBox("Email &Address Translation", addresses), "Translate", 1031);
  smtp_ = Named(new QRadioButton("Set SMTP Ma&nually", addresses), "SmtpManually", 1034);
  formats_ = Named(new QComboBox(addresses), "SmtpFormat", 1040);
  // The combo lists kSmtpPatterns in order, so an item's index is the FormatIndex that the rules
  // read and write.
  for (const char* pattern : app::kSmtpPatterns) formats_->addItem(pattern);
  domain_ = Named(new QLineEdit(addresses), "Domain", 1037);
  csv_ = Named(new QRadioButton("Add CSV File", addresses), "CsvFile", 1035);
  csv_path_ = Named(new QLineEdit(addresses), "CsvPath", 1041);
  csv_browse_ = Named(new QPushButton("...", addresses), "CsvBrowse", 1044);
  // Without auto-default, a focused "..." button does not take over Enter, and Enter still presses
  // OK.
  csv_browse_->setAutoDefault(false);
  csv_browse_->setToolTip("Choose the CSV file");
  auto* csv_row = new QHBoxLayout;
  csv_row->addWidget(csv_path_, 1);
  csv_row->addWidget(csv_browse_);
  sample_ =
      Named(new QLabel(QString::fromStdString(services.SampleCsv), addresses), "SampleCsv", 1045);
  // The example text can be selected and copied with the mouse but not edited.
  sample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  address_rows->addRow(translate_);
  address_rows->addRow(smtp_);
  address_rows->addRow("SMTP &format:", formats_);
  address_rows->addRow("Mai&l domain:", domain_);
  address_rows->addRow(csv_);
  address_rows->addRow("C&SV file:", csv_row);
  address_rows->addRow("Example file:", sample_);
  // The labels of the rows that hold a field and its button name the field.
  for (QLabel* label : {qobject_cast<QLabel*>(address_rows->labelForField(csv_row)),
                        qobject_cast<QLabel*>(address_rows->labelForField(sample_))})
    if (label) label->setBuddy(csv_path_);
  layout->addWidget(addresses);

  auto* mapping_group = new QGroupBox("Folder names", this);
  auto* mapping = new QFormLayout(mapping_group);
  mapping_ =
      Named(new QCheckBox("Custom Folder(s) Ma&pping", mapping_group), "FolderMapping", 1032);
  folders_ = Named(new QComboBox(mapping_group), "Folders", 1030);
  // The folder combo lists kSystemFolderNames in order, so its index is the rules' FolderIndex.
  for (const char* folder : app::kSystemFolderNames) folders_->addItem(folder);
  new_name_ = Named(new QLineEdit(mapping_group), "NewFolderName", 1038);
  save_ = Named(new QPushButton("Sa&ve", mapping_group), "SaveFolderName", 1039);
  // The same reasoning as for the CSV "..." button: Enter in the new-name field presses OK, not
  // Save.
  save_->setAutoDefault(false);
  save_->setToolTip("Keep the new name of the chosen folder");
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(new_name_, 1);
  name_row->addWidget(save_);
  mapping->addRow(mapping_);
  mapping->addRow("Select folde&r:", folders_);
  mapping->addRow("Ne&w folder name:", name_row);
  if (auto* label = qobject_cast<QLabel*>(mapping->labelForField(name_row)))
    label->setBuddy(new_name_);
  layout->addWidget(mapping_group);

  auto* bottom = new QHBoxLayout;
  auto* ok = PictureButton(this, "&OK", "Keep these settings", "ok", "Ok", 1);
  auto* cancel =
      PictureButton(this, "&Cancel", "Close without keeping the changes", "cancel", "Cancel", 2);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);

  // The controls are listed in the order they are laid out, group by group, ending with OK and
  // Cancel.
  ChainTabOrder({exclude_all_,
                 remove_encryption_,
                 save_doclink_,
                 save_internet_header_,
                 mbox_files_,
                 eml_files_,
                 maildir_,
                 thunderbird_tree_,
                 classic_layout_,
                 vcard3_,
                 vcard4_,
                 combine_,
                 translate_,
                 smtp_,
                 formats_,
                 domain_,
                 csv_,
                 csv_path_,
                 csv_browse_,
                 mapping_,
                 folders_,
                 new_name_,
                 save_,
                 ok,
                 cancel});

  // Wraps an operation so that the rules first receive every control's current value, then the
  // operation runs, then every control is redrawn from the rules. Without TakeControls, an
  // operation would act on values from before the user's edits. Without Refresh, the enabled
  // states that depend on the change would not update.
  auto refresh_after = [this](auto operation) {
    return [this, operation] {
      TakeControls();
      operation();
      Refresh();
    };
  };
  // These choices have no operation of their own, but their take-and-refresh cycle still updates
  // what depends on them, such as the tree box after a change of mail files. clicked fires only on
  // user action, so Refresh's setChecked calls do not start the cycle again.
  for (QAbstractButton* choice :
       std::initializer_list<QAbstractButton*>{mbox_files_, eml_files_, maildir_, classic_layout_,
                                               thunderbird_tree_, vcard3_, vcard4_, combine_})
    connect(choice, &QAbstractButton::clicked, this, refresh_after([] {}));
  connect(translate_, &QCheckBox::clicked, this,
          refresh_after([this] { rules_.SetTranslate(translate_->isChecked()); }));
  connect(smtp_, &QRadioButton::clicked, this,
          refresh_after([this] { rules_.ChooseSmtpManually(); }));
  connect(csv_, &QRadioButton::clicked, this, refresh_after([this] { rules_.ChooseCsvFile(); }));
  connect(mapping_, &QCheckBox::clicked, this,
          refresh_after([this] { rules_.SetFolderMapping(mapping_->isChecked()); }));
  connect(csv_browse_, &QPushButton::clicked, this, refresh_after([this] { rules_.BrowseCsv(); }));
  // activated fires only when the user picks an item, not when Refresh calls setCurrentIndex, so
  // redrawing does not run ChooseFolder again.
  connect(folders_, &QComboBox::activated, this,
          refresh_after([this] { rules_.ChooseFolder(folders_->currentIndex()); }));
  connect(save_, &QPushButton::clicked, this, refresh_after([this] { rules_.SaveFolderName(); }));
  // This connects to the override, which validates the settings before closing. Cancel closes
  // directly and stores nothing.
  connect(ok, &QPushButton::clicked, this, &Advancesettingdlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The order matters. TakeRemembered runs after Open, so the remembered values replace whatever
  // Open set for those options. Refresh comes last, so the controls show the combined result.
  rules_.Open();
  choices_.CheckedFoldersOnly = app.PreviewMode == 1;
  TakeRemembered();
  Refresh();
  resize(DialogUnits(this, 300, 360));
}

// Copies every control into rules_ and choices_. Disabled controls are read too, because a
// disabled box still holds its checked state.
void Advancesettingdlg::TakeControls() {
  rules_.ExcludeAllFolder = exclude_all_->isChecked();
  rules_.RemoveEncryption = remove_encryption_->isChecked();
  rules_.SaveDocLink = save_doclink_->isChecked();
  rules_.SaveInternetHeader = save_internet_header_->isChecked();
  rules_.ClassicLayout = classic_layout_->isChecked();
  using MailFiles = engine::AdvanceSettingRules::MailFiles;
  // The mail kind is Eml when its button is checked, otherwise Maildir when its button is checked,
  // and otherwise Mbox, so Mbox also covers the case where no button is checked.
  rules_.Mail = eml_files_->isChecked() ? MailFiles::Eml
                : maildir_->isChecked() ? MailFiles::Maildir
                                        : MailFiles::Mbox;
  // choices_ mirrors the layout and the mail kind, because its enable checks depend on them.
  choices_.Classic = rules_.ClassicLayout;
  choices_.Mail = rules_.Mail;
  // A greyed-out tree shows unticked but keeps the choice for when it
  // applies again.
  if (thunderbird_tree_->isEnabled()) choices_.ThunderbirdTree = thunderbird_tree_->isChecked();
  choices_.Vcard4 = vcard4_->isChecked();
  // Like the tree box, the combine box updates the stored choice only while it is enabled.
  if (combine_->isEnabled()) choices_.CombinePerFolder = combine_->isChecked();
  rules_.Translate = translate_->isChecked();
  rules_.FormatIndex = formats_->currentIndex();
  rules_.Domain = domain_->text().toStdString();
  rules_.CsvPath = csv_path_->text().toStdString();
  rules_.FolderMapping = mapping_->isChecked();
  rules_.FolderIndex = folders_->currentIndex();
  rules_.NewFolderName = new_name_->text().toStdString();
}

// The only place that sets the controls' checked, text and enabled states, always from rules_ and
// choices_.
void Advancesettingdlg::Refresh() {
  exclude_all_->setEnabled(rules_.ExcludeAllFolderEnabled());
  // A disabled exclude box is shown unticked whatever rules_ holds.
  exclude_all_->setChecked(rules_.ExcludeAllFolderEnabled() && rules_.ExcludeAllFolder);
  remove_encryption_->setChecked(rules_.RemoveEncryption);
  save_doclink_->setChecked(rules_.SaveDocLink);
  save_internet_header_->setChecked(rules_.SaveInternetHeader);
  classic_layout_->setChecked(rules_.ClassicLayout);
  using MailFiles = engine::AdvanceSettingRules::MailFiles;
  mbox_files_->setChecked(rules_.Mail == MailFiles::Mbox);
  eml_files_->setChecked(rules_.Mail == MailFiles::Eml);
  maildir_->setChecked(rules_.Mail == MailFiles::Maildir);
  // These are copied again so the enable checks below use the layout and mail kind just shown,
  // including any change an operation made.
  choices_.Classic = rules_.ClassicLayout;
  choices_.Mail = rules_.Mail;
  for (QWidget* choice : std::initializer_list<QWidget*>{mbox_files_, eml_files_, maildir_})
    choice->setEnabled(choices_.MailFilesEnabled());
  thunderbird_tree_->setEnabled(choices_.TreeEnabled());
  thunderbird_tree_->setChecked(choices_.TreeEnabled() && choices_.ThunderbirdTree);
  vcard3_->setEnabled(choices_.VcardEnabled());
  vcard4_->setEnabled(choices_.VcardEnabled());
  // The two vCard buttons always show exactly one choice: 3.0 unless Vcard4 is set.
  vcard3_->setChecked(!choices_.Vcard4);
  vcard4_->setChecked(choices_.Vcard4);
  combine_->setEnabled(choices_.CombineEnabled());
  combine_->setChecked(choices_.CombineEnabled() && choices_.CombinePerFolder);
  translate_->setChecked(rules_.Translate);
  smtp_->setChecked(rules_.SmtpManually);
  // The SMTP and CSV radios show the two address sources, and exactly one of them is checked.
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
  // The example belongs to the CSV field and looks as usable as it.
  sample_->setEnabled(rules_.CsvControlsEnabled());
  mapping_->setChecked(rules_.FolderMapping);
  folders_->setCurrentIndex(rules_.FolderIndex);
  // The folder combo, the new-name field and Save are enabled or disabled together.
  for (QWidget* control : std::initializer_list<QWidget*>{folders_, new_name_, save_})
    control->setEnabled(rules_.FolderControlsEnabled());
  new_name_->setText(QString::fromStdString(rules_.NewFolderName));
  MatchLabelsToFields(*this);
}

namespace {

// Settings keys for the choices stored as text rather than as the true/false options.
const QString kMailFilesKey = QStringLiteral("options/mailFiles");
const QString kTreeKey = QStringLiteral("options/tree");
const QString kVcardKey = QStringLiteral("options/vcard");
const QString kCombineKey = QStringLiteral("options/combine");

// The options offered again at the next start, by their settings key.
std::array<std::pair<const char*, bool*>, 4> RememberedOptions(engine::AdvanceSettingRules& rules) {
  // Returns pointers into `rules`, so one list serves both reading and writing. The pointers are
  // valid while `rules` lives; here that is the dialog's own rules_.
  return {{{"options/removeEncryption", &rules.RemoveEncryption},
           {"options/saveDocLink", &rules.SaveDocLink},
           {"options/saveInternetHeader", &rules.SaveInternetHeader},
           {"options/classicLayout", &rules.ClassicLayout}}};
}

}  // namespace

// Each remembered option defaults to its current value, so a key that was never stored leaves the
// value unchanged. Any stored text other than "1" reads as false.
void Advancesettingdlg::TakeRemembered() {
  for (const auto& [key, value] : RememberedOptions(rules_))
    *value = RememberedText(key, *value ? "1" : "0") == "1";
  using MailFiles = engine::AdvanceSettingRules::MailFiles;
  // Text other than "eml" or "maildir", including a missing key, gives Mbox.
  const QString mail = RememberedText(kMailFilesKey, "mbox");
  rules_.Mail = mail == "eml"       ? MailFiles::Eml
                : mail == "maildir" ? MailFiles::Maildir
                                    : MailFiles::Mbox;
  // Only the exact texts "thunderbird", "4.0" and "1" turn these choices on; anything else turns
  // them off.
  choices_.ThunderbirdTree = RememberedText(kTreeKey, "folders") == "thunderbird";
  choices_.Vcard4 = RememberedText(kVcardKey, "3.0") == "4.0";
  choices_.CombinePerFolder = RememberedText(kCombineKey, "0") == "1";
}

// Writes each key with the same texts that TakeRemembered reads. For example, Maildir is stored as
// "maildir" and is read back as MailFiles::Maildir.
void Advancesettingdlg::Remember() {
  for (const auto& [key, value] : RememberedOptions(rules_)) RememberText(key, *value ? "1" : "0");
  using MailFiles = engine::AdvanceSettingRules::MailFiles;
  RememberText(kMailFilesKey, rules_.Mail == MailFiles::Eml       ? "eml"
                              : rules_.Mail == MailFiles::Maildir ? "maildir"
                                                                  : "mbox");
  RememberText(kTreeKey, choices_.ThunderbirdTree ? "thunderbird" : "folders");
  RememberText(kVcardKey, choices_.Vcard4 ? "4.0" : "3.0");
  RememberText(kCombineKey, choices_.CombinePerFolder ? "1" : "0");
}

// Reads the controls before changing ToServer, so that Refresh does not overwrite the user's
// unsaved edits with older rule values.
void Advancesettingdlg::SetMailsToServer(bool on) {
  TakeControls();
  choices_.ToServer = on;
  Refresh();
}

// Closes only when rules_.Ok() passes; otherwise the dialog stays open with the user's values. The
// settings are applied and remembered only on this path.
void Advancesettingdlg::accept() {
  TakeControls();
  if (!rules_.Ok()) return;
  choices_.Apply(app_.Settings);
  Remember();
  QDialog::accept();
}

}  // namespace ui
