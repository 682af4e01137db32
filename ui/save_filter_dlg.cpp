/*
 * Builds the export options dialog and keeps its controls in step with two rule objects: rules_
 * for the destination folder and date ranges, and server_ for the IMAP and CalDAV/CardDAV
 * destinations. Each control command copies the typed fields into the rules, runs one rule
 * operation, and then Refresh rewrites every control from the rules. The constructor seeds the
 * rules from the current time and the remembered choices. On OK, accept checks the layout, logs in
 * on another thread when the account fields are enabled, validates the dates, then applies and
 * remembers the choices.
 */
#include "ui/save_filter_dlg.h"

#include <chrono>
#include <future>

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "engine/export_options.h"
#include "engine/run_log.h"
#include "sys/civil_time.h"
#include "ui/advance_setting_dlg.h"
#include "ui/pictures.h"
#include "ui/popup_window.h"
#include "ui/window_memory.h"

namespace ui {
namespace {

// These keys keep the dialog's choices between starts; they are written only when OK succeeds.
const QString kDestinationKey = QStringLiteral("export/destination");
// Where mail went and the server's address; never its password.
const QString kMailsToKey = QStringLiteral("export/mailsTo");
const QString kServerUrlKey = QStringLiteral("export/serverUrl");
const QString kDavKey = QStringLiteral("export/calendarsToDav");
const QString kDavUrlKey = QStringLiteral("export/davUrl");
const QString kServerUserKey = QStringLiteral("export/serverUser");
const QString kCaFileKey = QStringLiteral("export/caFile");

// tm_year counts from 1900 and tm_mon from 0, so tm_year 100 with tm_mon 11 becomes year 2000,
// month 12.
QDate ToQDate(const std::tm& t) { return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }

// The picker's day at the time of day `t` holds.
void SetDate(std::tm& t, const QDate& date) {
  // The whole struct is rebuilt through CivilTime from the new day and the old hour, minute and
  // second.
  t = sys::CivilTime{date.year(), date.month(), date.day(), t.tm_hour, t.tm_min, t.tm_sec}.Fields();
}

}  // namespace

savefilterDlg::savefilterDlg(app::CLotusNotesApp& app, const WindowServices& services,
                             QWidget* parent)
    : QDialog(parent),
      app_(app),
      services_(services),
      rules_(app, *services.Prompter, *services.Chooser),
      server_(services.CheckMailServer, services.CheckDavServer) {
  setObjectName("ExportOptions");
  setWindowTitle(QString::fromUtf8(app::kProductTitle));
  auto* layout = new QVBoxLayout(this);

  auto* folder_group = new QGroupBox("Destination", this);
  auto* folder_rows = new QFormLayout(folder_group);
  destination_ = new QLineEdit(folder_group);
  destination_->setObjectName("Destination");
  auto* browse = new QPushButton("&Browse...", folder_group);
  browse->setObjectName("Browse");
  browse->setToolTip("Choose the folder the files are written to");
  // Without auto-default, Browse never becomes the default button when it has the focus, so Enter
  // keeps going to OK.
  browse->setAutoDefault(false);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(destination_, 1);
  folder_row->addWidget(browse);
  folder_rows->addRow("&Folder:", folder_row);
  // Mail may go to a server instead; calendars, contacts and the logs
  // stay in the folder.
  to_folder_ = new QRadioButton("Mails into files of the fo&lder", folder_group);
  to_folder_->setObjectName("MailsToFolder");
  to_server_ = new QRadioButton("Mails to an &IMAP server", folder_group);
  to_server_->setObjectName("MailsToServer");
  to_server_->setToolTip(
      "Each Notes folder becomes a mailbox of the server; calendars and "
      "contacts are still written to the folder");
  server_url_ = new QLineEdit(folder_group);
  server_url_->setObjectName("ServerUrl");
  server_url_->setPlaceholderText("imaps://mail.example.com/");
  to_dav_ = new QCheckBox("Calendars and con&tacts to a CalDAV/CardDAV server", folder_group);
  to_dav_->setObjectName("ToDav");
  to_dav_->setToolTip(
      "Each calendar entry and card is put into a calendar and an address book "
      "named after the database");
  dav_url_ = new QLineEdit(folder_group);
  dav_url_->setObjectName("DavUrl");
  dav_url_->setPlaceholderText("https://cloud.example.com/remote.php/dav");
  server_user_ = new QLineEdit(folder_group);
  server_user_->setObjectName("ServerUser");
  server_password_ = new QLineEdit(folder_group);
  server_password_->setObjectName("ServerPassword");
  // The password is kept in server_ only; accept writes no remembered key for it.
  server_password_->setEchoMode(QLineEdit::Password);
  ca_file_ = new QLineEdit(folder_group);
  ca_file_->setObjectName("CaFile");
  ca_file_->setPlaceholderText("the system's certificates");
  ca_browse_ = new QPushButton("...", folder_group);
  ca_browse_->setObjectName("CaBrowse");
  ca_browse_->setToolTip("Choose the certificate of a private certificate authority (PEM)");
  ca_browse_->setAutoDefault(false);
  auto* ca_row = new QHBoxLayout;
  ca_row->addWidget(ca_file_, 1);
  ca_row->addWidget(ca_browse_);
  folder_rows->addRow(to_folder_);
  folder_rows->addRow(to_server_);
  folder_rows->addRow("Server &URL:", server_url_);
  folder_rows->addRow(to_dav_);
  folder_rows->addRow("&HTTPS address:", dav_url_);
  folder_rows->addRow("Us&er:", server_user_);
  folder_rows->addRow("Pass&word:", server_password_);
  folder_rows->addRow("C&A file:", ca_row);
  // The labels of the rows that hold a field and its button name the field.
  for (auto [row, field] : {std::pair<QLayout*, QWidget*>{folder_row, destination_},
                            std::pair<QLayout*, QWidget*>{ca_row, ca_file_}})
    if (auto* label = qobject_cast<QLabel*>(folder_rows->labelForField(row)))
      label->setBuddy(field);
  layout->addWidget(folder_group);

  auto* range_group = new QGroupBox("Specify Date Range", this);
  auto* grid = new QGridLayout(range_group);
  predefined_ = new QRadioButton("&Predefine Time Period", range_group);
  predefined_->setObjectName("Predefined");
  periods_ = new QComboBox(range_group);
  periods_->setObjectName("Periods");
  // The combo's indexes follow the order of kPredefinedPeriods; accept hands the chosen index to
  // rules_.PeriodIndex.
  for (const char* period : engine::kPredefinedPeriods) periods_->addItem(period);
  manual_ = new QRadioButton("Specify Time Period &Manually", range_group);
  manual_->setObjectName("Manual");
  start_ = new QDateEdit(range_group);
  end_ = new QDateEdit(range_group);
  start_->setObjectName("StartDate");
  end_->setObjectName("EndDate");
  for (QDateEdit* picker : {start_, end_}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("dddd, MMMM dd, yyyy");
  }
  ranges_ = new QTreeWidget(range_group);
  ranges_->setObjectName("Ranges");
  ranges_->setRootIsDecorated(false);
  ranges_->setHeaderLabels({"Start Date", "End Date"});
  // Both dates are as wide as each other and never cut.
  ranges_->header()->setSectionResizeMode(QHeaderView::Stretch);
  add_ = PictureButton(range_group, "A&dd", "Add the date range", "add", "AddRange", 1006);
  remove_ = PictureButton(range_group, "&Remove", "Remove the selected date range", "remove",
                          "RemoveRange", 1009);
  grid->addWidget(predefined_, 0, 0);
  grid->addWidget(periods_, 0, 1, 1, 3);
  grid->addWidget(manual_, 1, 0, 1, 4);
  auto* start_label = new QLabel("&Start Date:", range_group);
  auto* end_label = new QLabel("E&nd Date:", range_group);
  start_label->setBuddy(start_);
  end_label->setBuddy(end_);
  grid->addWidget(start_label, 2, 0);
  grid->addWidget(start_, 2, 1);
  grid->addWidget(end_label, 2, 2);
  grid->addWidget(end_, 2, 3);
  grid->addWidget(ranges_, 3, 0, 1, 4);
  auto* range_buttons = new QHBoxLayout;
  range_buttons->addStretch();
  range_buttons->addWidget(add_);
  range_buttons->addWidget(remove_);
  grid->addLayout(range_buttons, 4, 0, 1, 4);
  layout->addWidget(range_group, 1);

  auto* bottom = new QHBoxLayout;
  auto* advanced = PictureButton(this, "Ad&vance setting", "More options of the export", "help",
                                 "AdvanceSetting", 1028);
  auto* ok = PictureButton(this, "&OK", "Start with these options", "ok", "Ok", 1);
  auto* cancel =
      PictureButton(this, "&Cancel", "Close this dialog without exporting", "cancel", "Cancel", 2);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  bottom->addWidget(advanced);
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);

  // The tab order is the order of this list, which follows the layout from top to bottom.
  ChainTabOrder({destination_, browse,      to_folder_,   to_server_,       server_url_,
                 to_dav_,      dav_url_,    server_user_, server_password_, ca_file_,
                 ca_browse_,   predefined_, periods_,     manual_,          start_,
                 end_,         ranges_,     add_,         remove_,          advanced,
                 ok,           cancel});

  // Each command shows the rules' state again: what was typed is taken
  // first, so that no typed field is lost to it.
  auto typed_then = [this](auto command) {
    // If the fields were not read first, Refresh would write the rules' older values back over
    // text typed but not yet taken, such as a new server URL.
    return [this, command] {
      TakeTypedFields();
      command();
      Refresh();
    };
  };
  connect(browse, &QPushButton::clicked, this, typed_then([this] { rules_.Browse(); }));
  for (QAbstractButton* choice :
       std::initializer_list<QAbstractButton*>{to_folder_, to_server_, to_dav_})
    connect(choice, &QAbstractButton::clicked, this, typed_then([] {}));
  connect(ca_browse_, &QPushButton::clicked, this, typed_then([this] {
            // A cancelled chooser gives nullopt, which keeps the CA file already set.
            server_.CaFile =
                services_.Chooser->OpenFile("Select CA File", "").value_or(server_.CaFile);
          }));
  connect(predefined_, &QRadioButton::clicked, this,
          typed_then([this] { rules_.ChooseManual(false); }));
  connect(manual_, &QRadioButton::clicked, this, typed_then([this] { rules_.ChooseManual(true); }));
  connect(add_, &QPushButton::clicked, this, typed_then([this] {
            // The pickers' days go into rules_.Start and rules_.End before Add runs; no other
            // command reads the pickers.
            TakePickers();
            rules_.Add();
          }));
  connect(remove_, &QPushButton::clicked, this, typed_then([this] {
            QTreeWidgetItem* current = ranges_->currentItem();
            // Remove acts on SelectedRow; the current row counts only while it is selected, and
            // otherwise -1 is passed.
            rules_.SelectedRow =
                current && current->isSelected() ? ranges_->indexOfTopLevelItem(current) : -1;
            rules_.Remove();
          }));
  // This is not wrapped in typed_then: the advanced dialog is told only whether mail goes to the
  // server, read straight from the radio button, and nothing is refreshed afterwards.
  connect(advanced, &QPushButton::clicked, this, [this] {
    Advancesettingdlg dialog(app_, services_, this);
    dialog.SetMailsToServer(to_server_->isChecked());
    dialog.exec();
  });
  connect(ok, &QPushButton::clicked, this, &savefilterDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The current time comes from services_.Now when it is set, and from the local clock otherwise.
  rules_.Open(services_.Now ? services_.Now() : engine::LocalTimeNow());
  // The destination of the last export, when this start has none yet.
  if (rules_.Destination.empty())
    rules_.Destination = RememberedText(kDestinationKey).toStdString();
  // When nothing is remembered, the defaults are mail into the folder and DAV off.
  server_.ToServer = RememberedText(kMailsToKey, "folder") == "imap";
  server_.Url = RememberedText(kServerUrlKey).toStdString();
  server_.ToDav = RememberedText(kDavKey, "0") == "1";
  server_.DavUrl = RememberedText(kDavUrlKey).toStdString();
  server_.User = RememberedText(kServerUserKey).toStdString();
  server_.CaFile = RememberedText(kCaFileKey).toStdString();
  // The password typed for this start's last run, if it went to the same
  // server; none is ever remembered between starts.
  if (app_.Settings.MailDestination == app::MailDestinationKind::Imap)
    server_.Password = app_.Settings.MailServer.Password;
  // One password field serves both servers; when a DAV server was set in this start, its password
  // replaces the IMAP one.
  if (!app_.Settings.DavServer.Url.empty()) server_.Password = app_.Settings.DavServer.Password;
  // The pickers show only the rules' days; the time of day stays in the rules, for SetDate to
  // keep.
  start_->setDate(ToQDate(rules_.Start));
  end_->setDate(ToQDate(rules_.End));
  Refresh();
  resize(DialogUnits(this, 407, 340));
}

// Each date keeps its own time of day; only the day is taken from its picker.
void savefilterDlg::TakePickers() {
  SetDate(rules_.Start, start_->date());
  SetDate(rules_.End, end_->date());
}

// Called before every command and on OK, so the rules hold what is on screen; the date pickers are
// not read here.
void savefilterDlg::TakeTypedFields() {
  rules_.Destination = destination_->text().toStdString();
  server_.ToServer = to_server_->isChecked();
  server_.Url = server_url_->text().toStdString();
  server_.ToDav = to_dav_->isChecked();
  server_.DavUrl = dav_url_->text().toStdString();
  server_.User = server_user_->text().toStdString();
  server_.Password = server_password_->text().toStdString();
  server_.CaFile = ca_file_->text().toStdString();
}

// Rewrites every control from the rules: the texts, the checks, the enabled states and the range
// list, which is cleared and rebuilt in full.
void savefilterDlg::Refresh() {
  destination_->setText(QString::fromStdString(rules_.Destination));
  to_folder_->setChecked(!server_.ToServer);
  to_server_->setChecked(server_.ToServer);
  server_url_->setText(QString::fromStdString(server_.Url));
  to_dav_->setChecked(server_.ToDav);
  dav_url_->setText(QString::fromStdString(server_.DavUrl));
  server_user_->setText(QString::fromStdString(server_.User));
  server_password_->setText(QString::fromStdString(server_.Password));
  ca_file_->setText(QString::fromStdString(server_.CaFile));
  // Each enabled state is taken from server_ rather than from the buttons, so one rule decides
  // both the check and the fields.
  server_url_->setEnabled(server_.ServerFieldsEnabled());
  dav_url_->setEnabled(server_.DavFieldsEnabled());
  for (QWidget* field :
       std::initializer_list<QWidget*>{server_user_, server_password_, ca_file_, ca_browse_})
    field->setEnabled(server_.AccountFieldsEnabled());
  predefined_->setChecked(!rules_.Manual());
  manual_->setChecked(rules_.Manual());
  periods_->setEnabled(rules_.PeriodListEnabled());
  for (QWidget* control : std::initializer_list<QWidget*>{start_, end_, ranges_, add_, remove_})
    control->setEnabled(rules_.ManualControlsEnabled());
  ranges_->clear();
  for (const engine::SaveFilterRules::Row& row : rules_.Rows())
    new QTreeWidgetItem(ranges_,
                        {QString::fromStdString(row.Start), QString::fromStdString(row.End)});
  MatchLabelsToFields(*this);
}

// Any refusal below returns early and leaves the dialog open with the fields as typed.
void savefilterDlg::accept() {
  rules_.PeriodIndex = periods_->currentIndex();
  TakeTypedFields();
  // Calendars to DAV are refused with the Classic output layout; the warning shows and the dialog
  // stays open.
  if (server_.ToDav && app_.Settings.OutputLayout == app::OutputLayout::Classic) {
    services_.Prompter->ShowMessage(kDavNeedsStandardLayoutMessage, app::kProductTitle,
                                    sys::PromptIcon::Warning);
    return;
  }
  app::MailServerAccount account;
  app::DavServerAccount dav;
  if (server_.AccountFieldsEnabled()) {
    // Connects and logs in: a wrong password or a refused certificate is
    // shown with the server's answer before anything is converted.
    // The server may take its time to answer: the window keeps drawing
    // itself meanwhile, without taking clicks or keys.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // server_.Check runs on another thread and fills account and dav; these references stay valid
    // because this function waits for the future before it goes on.
    std::future<std::string> answer = std::async(
        std::launch::async, [this, &account, &dav] { return server_.Check(account, dav); });
    // Polling every 20 ms keeps paints and timers running, while user input is held back, so no
    // click or key reaches the dialog during the check.
    while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // An empty string means the login succeeded; any other text is the server's refusal, which is
    // shown.
    const std::string refusal = answer.get();
    // The wait cursor is restored before any message box can show.
    QApplication::restoreOverrideCursor();
    if (!refusal.empty()) {
      services_.Prompter->ShowMessage(refusal, app::kProductTitle, sys::PromptIcon::Error);
      return;
    }
  }
  // When the dates fail the check against the current time, the dialog stays open and nothing is
  // applied or remembered.
  if (!rules_.Ok(services_.Now ? services_.Now() : engine::LocalTimeNow())) return;
  // The accounts reach the settings only after every check has passed.
  server_.Apply(account, dav, app_.Settings);
  // The choices are remembered only on success, and the password is never among them.
  RememberText(kDestinationKey, QString::fromStdString(rules_.Destination));
  RememberText(kMailsToKey, server_.ToServer ? "imap" : "folder");
  RememberText(kServerUrlKey, QString::fromStdString(server_.Url));
  RememberText(kDavKey, server_.ToDav ? "1" : "0");
  RememberText(kDavUrlKey, QString::fromStdString(server_.DavUrl));
  RememberText(kServerUserKey, QString::fromStdString(server_.User));
  RememberText(kCaFileKey, QString::fromStdString(server_.CaFile));
  QDialog::accept();
}

}  // namespace ui
