// The export options and the advanced settings as the user meets them on
// the offscreen platform: the tab order and default buttons, the IMAP
// destination (masked password, never remembered, the server's refusal
// shown), the tree and vCard choices greyed out where they do not apply,
// and the main file list sorted by its columns.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tests/ui/qt_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/advance_setting_dlg.h"
#include "ui/save_filter_dlg.h"
#include "ui/user_input.h"

namespace {

using testing_support::Find;
using testing_support::WaitUntil;

// The named widgets that Tab reaches, in the order it reaches them from
// `first`.
QStringList TabWalk(QWidget* first) {
  QStringList names;
  QWidget* widget = first;
  // A do-while loop, so `first` itself is tested before the chain moves on.
  do {
    // Keeps widgets that Tab can focus and that have a name, leaving out Qt's internal "qt_"
    // children and windows such as the dialog itself.
    if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty() &&
        !widget->objectName().startsWith("qt_") && !widget->isWindow())
      names << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget && widget != first && names.size() < 100);
  return names;
}

TEST(TabOrder, GoesThroughEachWindowInReadingOrderAndEnterPressesTheDefaultButton) {
  testing_support::WindowWorld w;
  {
    ui::UserInput window(w.app, w.services);
    // The walk starts at AddFiles, the first control in reading order. Any widget missing from the
    // chain or out of place changes the list.
    EXPECT_EQ(TabWalk(Find<QPushButton>(window, "AddFiles")),
              (QStringList{"AddFiles", "SearchFiles", "RemoveFile", "RemoveAll", "Preview",
                           "Export", "FileList", "Status", "Stop", "Help", "Close"}));
    // Close is the default button, so Enter in the main window presses it.
    EXPECT_TRUE(Find<QPushButton>(window, "Close")->isDefault());
  }
  {
    ui::savefilterDlg dialog(w.app, w.services);
    EXPECT_EQ(TabWalk(Find<QLineEdit>(dialog, "Destination")),
              (QStringList{
                  "Destination", "Browse",     "MailsToFolder", "MailsToServer",  "ServerUrl",
                  "ToDav",       "DavUrl",     "ServerUser",    "ServerPassword", "CaFile",
                  "CaBrowse",    "Predefined", "Periods",       "Manual",         "StartDate",
                  "EndDate",     "Ranges",     "AddRange",      "RemoveRange",    "AdvanceSetting",
                  "Ok",          "Cancel"}));
    EXPECT_TRUE(Find<QPushButton>(dialog, "Ok")->isDefault());
  }
  ui::Advancesettingdlg dialog(w.app, w.services);
  // Only the first twelve and the last two names of the advanced dialog are pinned, so controls
  // between them can change without failing this test.
  const QStringList walk = TabWalk(Find<QCheckBox>(dialog, "ExcludeAllFolder"));
  EXPECT_EQ(walk.mid(0, 12),
            (QStringList{"ExcludeAllFolder", "RemoveEncryption", "SaveDocLink",
                         "SaveInternetHeader", "MboxFiles", "EmlFiles", "Maildir",
                         "ThunderbirdTree", "ClassicLayout", "Vcard3", "Vcard4", "Combine"}));
  EXPECT_EQ(walk.mid(walk.size() - 2), (QStringList{"Ok", "Cancel"}));
  EXPECT_TRUE(Find<QPushButton>(dialog, "Ok")->isDefault());
}

// Every label that names a field looks as usable as the field.
void ExpectLabelsMatchFields(QWidget& dialog) {
  // Labels without a buddy are skipped. The label's text goes into the failure message so the
  // mismatched pair can be found.
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->buddy()) continue;
    EXPECT_EQ(label->isEnabled(), label->buddy()->isEnabled()) << label->text().toStdString();
  }
}

TEST(ServerDestination, TakesTheAccountShowsTheServersRefusalAndNeverKeepsThePassword) {
  testing_support::WindowWorld w;
  // The first server check gets a refusal and the second gets an empty answer, which the dialog
  // takes as acceptance.
  std::vector<std::string> refusals = {
      "The IMAP server imaps://ann@mail.example.com:993/Notes cannot be used: NO "
      "[AUTHENTICATIONFAILED] Authentication failed.",
      ""};
  std::vector<app::MailServerAccount> tried;
  // Each call records the account it was given and pops the front answer, so the calls see the
  // queued answers in order.
  w.services.CheckMailServer = [&](const app::MailServerAccount& account) {
    tried.push_back(account);
    const std::string answer = refusals.front();
    refusals.erase(refusals.begin());
    return answer;
  };
  // The password is later searched for in the settings file, where it must never appear.
  const std::string secret = "s3cret-Pa55";
  {
    ui::savefilterDlg dialog(w.app, w.services);
    auto* to_server = Find<QRadioButton>(dialog, "MailsToServer");
    auto* to_dav = Find<QCheckBox>(dialog, "ToDav");
    auto* password = Find<QLineEdit>(dialog, "ServerPassword");
    auto* server_url = Find<QLineEdit>(dialog, "ServerUrl");
    auto* dav_url = Find<QLineEdit>(dialog, "DavUrl");
    EXPECT_TRUE(Find<QRadioButton>(dialog, "MailsToFolder")->isChecked());
    // Each address with its choice; the account's fields with either.
    struct Step {
      QAbstractButton* clicked;
      bool server_url, dav_url, password;
    };
    // Steps are applied in order. DAV enables its URL and the password; the server radio adds the
    // server URL; unticking DAV disables the DAV URL. The password is usable while either
    // destination is chosen.
    for (const Step& step : {Step{nullptr, false, false, false}, Step{to_dav, false, true, true},
                             Step{to_server, true, true, true}, Step{to_dav, true, false, true}}) {
      if (step.clicked) step.clicked->click();
      EXPECT_EQ(server_url->isEnabled(), step.server_url);
      EXPECT_EQ(dav_url->isEnabled(), step.dav_url);
      EXPECT_EQ(password->isEnabled(), step.password);
      ExpectLabelsMatchFields(dialog);
    }
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    ExpectLabelsMatchFields(dialog);
    Find<QLineEdit>(dialog, "Destination")->setText(QString::fromStdString(w.scratch.Path()));
    Find<QLineEdit>(dialog, "ServerUrl")->setText("imaps://mail.example.com/Notes");
    Find<QLineEdit>(dialog, "ServerUser")->setText("ann");
    // keyClicks types the password one key at a time, as a user would, instead of setting the text
    // directly.
    QTest::keyClicks(password, QString::fromStdString(secret));
    auto* ok = Find<QPushButton>(dialog, "Ok");
    // The first Ok meets the refusal. The dialog stays open, shows one message holding the
    // server's reply, and does not switch the destination to IMAP.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(w.prompter.messages.size(), 1u);
    EXPECT_NE(w.prompter.messages[0].find("AUTHENTICATIONFAILED"), std::string::npos);
    EXPECT_NE(w.app.Settings.MailDestination, app::MailDestinationKind::Imap);
    // The second Ok gets the empty answer and accepts, so exactly two accounts were checked.
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Imap);
  EXPECT_EQ(w.app.Settings.MailServer.User, "ann");
  EXPECT_EQ(w.app.Settings.MailServer.Host, "mail.example.com");
  EXPECT_EQ(w.app.Settings.MailServer.Prefix, "Notes");
  EXPECT_EQ(w.app.Settings.MailServer.Password, secret);

  // sync() writes the settings to their file, and the raw bytes are then searched. The server name
  // is remembered but the password is not.
  QSettings settings;
  settings.sync();
  QFile file(settings.fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray remembered = file.readAll();
  EXPECT_TRUE(remembered.contains("mail.example.com"));
  EXPECT_FALSE(remembered.contains(secret.c_str()));

  // The next export of this start offers the same account with its
  // password; another start would have to give the password again.
  {
    // Same world, so the in-memory settings still hold the password for this start.
    ui::savefilterDlg dialog(w.app, w.services);
    EXPECT_TRUE(Find<QRadioButton>(dialog, "MailsToServer")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dialog, "ServerUrl")->text(), "imaps://mail.example.com/Notes");
    EXPECT_EQ(Find<QLineEdit>(dialog, "ServerPassword")->text().toStdString(), secret);
    // Choosing the folder again and pressing Ok clears the stored password. A fresh dialog then
    // shows it empty while keeping the user name.
    Find<QRadioButton>(dialog, "MailsToFolder")->click();
    QTest::mouseClick(Find<QPushButton>(dialog, "Ok"), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Files);
  EXPECT_EQ(w.app.Settings.MailServer.Password, "");
  ui::savefilterDlg dialog(w.app, w.services);
  EXPECT_TRUE(Find<QLineEdit>(dialog, "ServerPassword")->text().isEmpty());
  EXPECT_EQ(Find<QLineEdit>(dialog, "ServerUser")->text(), "ann");
}

TEST(ServerDestination, CalendarsGoToACalDavServerOfTheStandardLayoutOnly) {
  testing_support::WindowWorld w;
  int checks = 0;
  w.services.CheckDavServer = [&](const app::DavServerAccount&) {
    ++checks;
    return std::string();
  };
  // The Classic layout is set before Ok so the first press meets the layout rule.
  w.app.Settings.OutputLayout = app::OutputLayout::Classic;
  ui::savefilterDlg dialog(w.app, w.services);
  Find<QLineEdit>(dialog, "Destination")->setText(QString::fromStdString(w.scratch.Path()));
  Find<QCheckBox>(dialog, "ToDav")->click();
  // A choice keeps what was typed.
  EXPECT_EQ(Find<QLineEdit>(dialog, "Destination")->text().toStdString(), w.scratch.Path());
  Find<QLineEdit>(dialog, "DavUrl")->setText("https://cloud.example.com/remote.php/dav");
  Find<QLineEdit>(dialog, "ServerUser")->setText("ann");
  Find<QLineEdit>(dialog, "ServerPassword")->setText("pw");
  auto* ok = Find<QPushButton>(dialog, "Ok");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{ui::kDavNeedsStandardLayoutMessage});
  // The refusal comes before any server check, so CheckDavServer is never called.
  EXPECT_EQ(checks, 0);
  // The layout is changed in the settings between the two clicks, so the dialog reads it at Ok
  // time and not when it opened.
  w.app.Settings.OutputLayout = app::OutputLayout::Standard;
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_EQ(dialog.result(), QDialog::Accepted) << w.prompter.messages.back();
  EXPECT_EQ(checks, 1);
  // The typed URL had no trailing slash, and the stored one has one added.
  EXPECT_EQ(w.app.Settings.DavServer.Url, "https://cloud.example.com/remote.php/dav/");
  EXPECT_EQ(w.app.Settings.DavServer.User, "ann");
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Files);  // mails stay files
}

TEST(ExportOptions, KeepWhatWasTypedWhateverIsChosen) {
  testing_support::WindowWorld w;
  ui::savefilterDlg dialog(w.app, w.services);
  auto* destination = Find<QLineEdit>(dialog, "Destination");
  auto* server_url = Find<QLineEdit>(dialog, "ServerUrl");
  destination->setText("/typed/folder");
  // Each choice is clicked in turn, and the typed destination must survive every click.
  for (const char* choice : {"MailsToServer", "Manual", "Predefined", "MailsToFolder"}) {
    SCOPED_TRACE(choice);
    // The server URL is typed only while its field is enabled.
    if (server_url->isEnabled()) server_url->setText("imaps://typed.example.com/");
    Find<QAbstractButton>(dialog, choice)->click();
    EXPECT_EQ(destination->text(), "/typed/folder");
    // On the MailsToServer round the field was still disabled before the click, so nothing had
    // been typed to check yet.
    if (std::string(choice) != "MailsToServer") {
      EXPECT_EQ(server_url->text(), "imaps://typed.example.com/");
    }
  }
}

TEST(OutputChoices, AreGreyedOutWhereTheyDoNotApplyAndRemembered) {
  testing_support::WindowWorld w;
  {
    ui::Advancesettingdlg dialog(w.app, w.services);
    auto* tree = Find<QCheckBox>(dialog, "ThunderbirdTree");
    auto* vcard4 = Find<QRadioButton>(dialog, "Vcard4");
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(dialog, "Vcard3")->isChecked());
    // Ticks the tree and picks vCard 4 first, so the later steps can show these choices being
    // greyed out and restored.
    tree->click();
    vcard4->click();
    // Picking a vCard version leaves the mail file choice alone.
    EXPECT_TRUE(Find<QRadioButton>(dialog, "MboxFiles")->isChecked());
    Find<QRadioButton>(dialog, "EmlFiles")->click();
    // EML greys out the tree box and unchecks it. Going back to MBOX restores the tick the user
    // gave.
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_FALSE(tree->isChecked());
    Find<QRadioButton>(dialog, "MboxFiles")->click();
    EXPECT_TRUE(tree->isChecked());  // the choice comes back with MBOX
    auto* combine = Find<QCheckBox>(dialog, "Combine");
    combine->click();
    // The Classic layout greys out the tree, vCard 4 and Combine together.
    Find<QCheckBox>(dialog, "ClassicLayout")->click();
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_FALSE(vcard4->isEnabled());
    EXPECT_FALSE(combine->isEnabled());
    // A second click turns Classic back off, so the choices made above are what Ok saves.
    Find<QCheckBox>(dialog, "ClassicLayout")->click();
    // A server destination greys out the tree and Maildir. It is switched off again before Ok so
    // the save below is not affected.
    dialog.SetMailsToServer(true);
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(dialog, "Maildir")->isEnabled());
    dialog.SetMailsToServer(false);
    QTest::mouseClick(Find<QPushButton>(dialog, "Ok"), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The saved values outlive the dialog, and a new dialog opens with them already ticked.
  EXPECT_EQ(w.app.Settings.Tree, app::OutputTree::Thunderbird);
  EXPECT_EQ(w.app.Settings.VcardVersion, 4);
  EXPECT_TRUE(w.app.Settings.CombineFiles);
  ui::Advancesettingdlg dialog(w.app, w.services);
  EXPECT_TRUE(Find<QCheckBox>(dialog, "Combine")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>(dialog, "ThunderbirdTree")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(dialog, "Vcard4")->isChecked());
}

TEST(DisabledFields, LookDisabledWithTheirLabelsAndTheCsvExample) {
  testing_support::WindowWorld w;
  ui::Advancesettingdlg dialog(w.app, w.services);
  auto* sample = Find<QLabel>(dialog, "SampleCsv");
  auto* csv_path = Find<QLineEdit>(dialog, "CsvPath");
  QLabel* example_label = nullptr;
  // The example label is found by its text because it has no object name. If several labels
  // matched, the last one would win.
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->text() == "Example file:") example_label = label;
  ASSERT_NE(example_label, nullptr);
  // Before Translate and the CSV radio, the path, the sample and its label are all disabled. After
  // both clicks they are all enabled.
  for (bool csv_chosen : {false, true}) {
    if (csv_chosen) {
      Find<QCheckBox>(dialog, "Translate")->click();
      Find<QRadioButton>(dialog, "CsvFile")->click();
    }
    EXPECT_EQ(csv_path->isEnabled(), csv_chosen);
    EXPECT_EQ(sample->isEnabled(), csv_chosen);
    EXPECT_EQ(example_label->isEnabled(), csv_chosen);
    ExpectLabelsMatchFields(dialog);
  }
}

TEST(FileList, SortsByItsColumnsAndTheCommandsTakeTheRowsShown) {
  testing_support::WindowWorld w;
  ui::UserInput window(w.app, w.services);
  // The window is shown and made active so that header clicks and the Delete key reach their
  // widgets.
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const std::string big = w.scratch / "b.nsf", small = w.scratch / "c.nsf",
                    middle = w.scratch / "A.nsf";
  // The files are 3000, 1 and 200 bytes, so ascending size gives small, middle, big. The
  // upper-case "A" name sorts first ascending, and "c" sorts first descending.
  testing_support::WriteFileBytes(big, std::string(3000, 'x'));
  testing_support::WriteFileBytes(small, "x");
  testing_support::WriteFileBytes(middle, std::string(200, 'x'));
  // The three paths are queued as one selection, and the list keeps that order until it is sorted.
  w.chooser.files.push_back({big, small, middle});
  window.Rules().AddFiles();
  // The files are added in the background, so the test waits until no task runs and all three rows
  // exist.
  ASSERT_TRUE(
      WaitUntil([&] { return w.app.TaskRunning == 0 && window.Rules().Files().Count() == 3; }));
  auto* list = Find<QTreeWidget>(window, "FileList");
  auto shown = [&] {
    std::vector<std::string> paths;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      paths.push_back(list->topLevelItem(row)->text(ui::kPathColumn).toStdString());
    return paths;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{big, small, middle}));  // as added
  QHeaderView* header = list->header();
  auto click_title = [&](int column) {
    // Clicks 5 pixels inside the column's title, at half the header's height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  click_title(ui::kSizeColumn);
  EXPECT_EQ(header->sortIndicatorSection(), ui::kSizeColumn);
  // The direction of the first click is not fixed, so the expected order is taken from the sort
  // indicator.
  const Qt::SortOrder first_order = header->sortIndicatorOrder();
  const std::vector<std::string> by_size = first_order == Qt::AscendingOrder
                                               ? std::vector<std::string>{small, middle, big}
                                               : std::vector<std::string>{big, middle, small};
  EXPECT_EQ(shown(), by_size);
  click_title(ui::kNameColumn);
  EXPECT_EQ(shown().front(), header->sortIndicatorOrder() == Qt::AscendingOrder ? middle : small);

  // Preview and Remove File take the row the user picked, not the one
  // at its place in the order the files were added.
  click_title(ui::kSizeColumn);
  // A second click turns a descending sort into an ascending one.
  if (header->sortIndicatorOrder() != Qt::AscendingOrder) click_title(ui::kSizeColumn);
  ASSERT_EQ(shown(), (std::vector<std::string>{small, middle, big}));
  list->setFocus();
  list->setCurrentItem(list->topLevelItem(0));
  window.Rules().Preview();
  EXPECT_EQ(window.Rules().PreviewFile, small);
  // Delete removes the selected row. The model keeps the added order, so big and middle remain
  // while the view stays sorted.
  QTest::keyClick(list, Qt::Key_Delete);
  std::vector<std::string> kept;
  for (const auto& row : window.Rules().Files().Rows()) kept.push_back(row.Path);
  EXPECT_EQ(kept, (std::vector<std::string>{big, middle}));
  EXPECT_EQ(shown(), (std::vector<std::string>{middle, big}));
  // Row 1 on screen is now big, the third file added, which proves the commands follow the
  // displayed row.
  list->setCurrentItem(list->topLevelItem(1));
  window.Rules().Preview();
  EXPECT_EQ(window.Rules().PreviewFile, big);
}

}  // namespace
