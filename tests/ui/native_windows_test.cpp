// The windows as a desktop user meets them, on the offscreen platform: the
// Stop question (modal, focused, answered by Enter and Escape, closed when
// the run ends first), remembered sizes and choices, and the keyboard.
#include <chrono>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tests/support/recorders.h"
#include "tests/ui/qt_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/advance_setting_dlg.h"
#include "ui/check_box_tree_view.h"
#include "ui/migration_dlg.h"
#include "ui/qt_file_chooser.h"
#include "ui/qt_prompter.h"
#include "ui/qt_window_thread.h"
#include "ui/save_filter_dlg.h"
#include "ui/user_input.h"

namespace {

using testing_support::WaitUntil;

// The message box that is open, once it has the focus on its default
// button; null when none comes.
QMessageBox* FocusedBox() {
  QMessageBox* box = nullptr;
  WaitUntil([&] {
    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Focus on the default button is required, not just a shown box, because callers send their
    // key to QApplication::focusWidget() and the key would otherwise land on some other widget.
    return box && box->defaultButton() && box->defaultButton()->hasFocus();
  });
  return box;
}

// Answers the message box whose text begins with `prefix` with `key`
// once it shows with the focus on its default button, from the event
// loop of whatever modal box then runs; its text goes to `told`.
void AnswerWhenShown(const QString& prefix, Qt::Key key, std::string* told = nullptr) {
  // The timer has no parent and deletes itself with deleteLater once it has answered; ticking
  // every 5 ms, it fires from whichever event loop is running, including the nested loop of a
  // modal box, so it can answer a box that opens after an earlier box has closed.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, prefix, key, told] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box with other text, such as the Stop question still open, is passed over, and the timer
    // keeps polling until the box it waits for appears.
    if (!box || !box->text().startsWith(prefix) || !box->defaultButton() ||
        !box->defaultButton()->hasFocus())
      return;
    if (told) *told = box->text().toStdString();
    // The timer is stopped before the key goes out, so no later tick answers the same box a second
    // time.
    timer->stop();
    timer->deleteLater();
    QTest::keyClick(QApplication::focusWidget(), key);
  });
  timer->start();
}

// The progress window of a run that works, with the real message boxes.
struct RunningProgress : testing_support::WindowWorld {
  // The real window thread and message-box prompter are wired into the shared services, and
  // CloseQuestion lets the end of a run close a question that is still open through
  // boxes.CloseOpenQuestion.
  RunningProgress() : log(app) {
    services.Thread = &window_thread;
    services.Prompter = &boxes;
    services.CloseQuestion = [this] { boxes.CloseOpenQuestion(); };
    log.OpenRunLog();
    progress = std::make_unique<ui::MigrationDlg>(app, log, services);
    // RequestStop is replaced by a counter, so a test sees whether a Yes got through without any
    // run really being stopped.
    progress->RequestStop = [this] { ++stop_requests; };
    progress->show();
    progress->activateWindow();
    // The window must be active before a test starts, because the question is window-modal to it
    // and the Escape test sends keys to it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(progress.get()));
  }
  QPushButton* Stop() { return progress->findChild<QPushButton*>("Stop"); }

  // These members are declared before progress, so they are destroyed after the dialog that was
  // handed them through services and log.
  ui::QtWindowThread window_thread;
  ui::QtPrompter boxes;
  engine::RunLog log;
  std::unique_ptr<ui::MigrationDlg> progress;
  int stop_requests = 0;
};

TEST(StopQuestion, IsModalToTheProgressWindowWithTheFocusOnYesAndEnterAnswersIt) {
  RunningProgress w;
  // The zero timer is queued before the click, and the click opens the modal question, whose exec
  // runs the event loop, so this lambda runs while the question is shown; the click only returns
  // once the box has been answered.
  QTimer::singleShot(0, [&] {
    QMessageBox* box = FocusedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Are you sure to stop the running process?");
    EXPECT_EQ(box->parentWidget(), w.progress.get());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  QTest::mouseClick(w.Stop(), Qt::LeftButton);
  EXPECT_EQ(w.stop_requests, 1);
  // ConversionActive drops from 1 to 0 only on a Yes; the Escape test below finds it still at 1.
  EXPECT_EQ(w.app.ConversionActive, 0);
}

TEST(StopQuestion, EscapeAnswersNoAndTheRunGoesOn) {
  RunningProgress w;
  QTimer::singleShot(0, [&] {
    ASSERT_NE(FocusedBox(), nullptr);
    // Escape on a Yes/No question answers No, so RequestStop is never called.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  QTest::mouseClick(w.Stop(), Qt::LeftButton);
  EXPECT_EQ(w.stop_requests, 0);
  EXPECT_EQ(w.app.ConversionActive, 1);
}

TEST(StopQuestion, EscapeInTheProgressWindowAsksItAndYesEndsTheProgramWithTheRun) {
  RunningProgress w;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = FocusedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Are you sure to stop the running process?");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  // Escape in the progress window leads to the same question that the Stop button asks.
  QTest::keyClick(w.progress.get(), Qt::Key_Escape);
  EXPECT_EQ(w.stop_requests, 1);
  // A Yes does not quit at once; the quit waits until the run reports its end.
  EXPECT_TRUE(w.desktop.quits.empty());  // the current document is finished first
  // RunEnded is called from a separate thread, as a run's worker would call it; the main thread
  // waits for the quit that follows and then joins the worker.
  std::thread worker([&] { w.progress->RunEnded({}); });
  ASSERT_TRUE(WaitUntil([&] { return !w.desktop.quits.empty(); }));
  worker.join();
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
}

TEST(StopQuestion, IsClosedWhenTheRunEndsFirstAndTheWindowSaysSo) {
  RunningProgress w;
  std::thread worker;
  std::string told;
  QTimer::singleShot(0, [&] {
    // The run ends from a worker thread while the question is open; CloseQuestion then closes the
    // question without an answer, and the window shows a second box telling what happened.
    ASSERT_NE(FocusedBox(), nullptr);
    // The run ends while the question is open.
    worker = std::thread([&] { w.progress->RunEnded({}); });
  });
  // This must be set up before the click, since the click blocks in the question's loop; the timer
  // then answers the second box from within that loop or from the box's own loop.
  AnswerWhenShown("The run had already ended", Qt::Key_Return, &told);
  QTest::mouseClick(w.Stop(), Qt::LeftButton);
  worker.join();
  EXPECT_EQ(told,
            "The run had already ended before the answer: nothing was stopped.\n\n"
            "Conversion from NSF to MBOX file Completed.");
  // The closed question was never answered, so no stop was requested, and the window shows the
  // finished state: Exit enabled and Stop hidden.
  EXPECT_EQ(w.stop_requests, 0);
  EXPECT_TRUE(w.progress->findChild<QPushButton*>("Exit")->isEnabled());
  EXPECT_FALSE(w.Stop()->isVisible());
}

TEST(RememberedSettings, AWindowOpensWithTheSizeItWasLeftWith) {
  testing_support::WindowWorld w;
  {
    // The first window is resized, hidden and destroyed at the end of this scope; the second
    // shares only w with it, so the size of 910 by 630 reaches it through w.
    ui::UserInput window(w.app, w.services);
    window.show();
    window.resize(910, 630);
    window.hide();
  }
  ui::UserInput window(w.app, w.services);
  window.show();
  EXPECT_EQ(window.size(), QSize(910, 630));
}

TEST(RememberedSettings, TheExportOptionsOfferTheLastDestination) {
  testing_support::WindowWorld w;
  const QString destination = QString::fromStdString(w.scratch.Path());
  {
    // Only an accepted Ok stores the destination, and a new dialog built on the same w fills its
    // field from that.
    ui::savefilterDlg dialog(w.app, w.services);
    dialog.findChild<QLineEdit*>("Destination")->setText(destination);
    QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  ui::savefilterDlg dialog(w.app, w.services);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Destination")->text(), destination);
}

TEST(RememberedSettings, TheAdvancedSettingsOfferTheLastOptions) {
  testing_support::WindowWorld w;
  {
    ui::Advancesettingdlg dialog(w.app, w.services);
    // Mbox files are the default before anything is chosen.
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("MboxFiles")->isChecked());
    dialog.findChild<QRadioButton*>("Maildir")->click();
    dialog.findChild<QCheckBox*>("ClassicLayout")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The choices reach app.Settings as soon as Ok is clicked, and the next dialog starts from those
  // values.
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Maildir);
  EXPECT_EQ(w.app.Settings.OutputLayout, app::OutputLayout::Classic);
  ui::Advancesettingdlg dialog(w.app, w.services);
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("Maildir")->isChecked());
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("ClassicLayout")->isChecked());
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("RemoveEncryption")->isChecked());
  // A label looks as usable as its field.
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    // Only labels with a buddy are checked; each one must be enabled exactly when its field is,
    // and the label text is printed when they differ.
    if (!label->buddy()) continue;
    EXPECT_EQ(label->isEnabled(), label->buddy()->isEnabled()) << label->text().toStdString();
  }
  EXPECT_FALSE(dialog.findChild<QLineEdit*>("Domain")->isEnabled());
}

TEST(RememberedSettings, TheFileDialogBelongsToTheWindowInUseAndOpensInTheLastFolder) {
  testing_support::ScratchDir folder;
  const std::string chosen = folder / "mail.nsf";
  testing_support::WriteFileBytes(chosen, "x");
  QDialog window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The chooser is given no owner, so its dialog is parented to the active window, here the
  // QDialog shown above.
  ui::QtFileChooser chooser;  // no owner: the active window takes the dialog
  QString opened_in;
  QStringList filters;
  QWidget* parent = nullptr;
  // answer queues a zero timer that runs inside the file dialog's exec; it records the dialog's
  // parent, starting folder and filters, and then either cancels or picks the file.
  auto answer = [&](bool choose) {
    QTimer::singleShot(0, [&, choose] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      parent = dialog->parentWidget();
      opened_in = dialog->directory().absolutePath();
      filters = dialog->nameFilters();
      if (!choose) return dialog->reject();
      dialog->selectFile(QString::fromStdString(chosen));
      QMetaObject::invokeMethod(dialog, "accept");
    });
  };
  answer(true);
  EXPECT_EQ(chooser.OpenFiles("Add NSF File(s)", "NSF File(s) (*.nsf);;DXL export(s) (*.dxl)"),
            std::vector<std::string>{chosen});
  EXPECT_EQ(parent, &window);
  // The ";;"-separated filter text becomes one name filter per part, two in this case.
  EXPECT_EQ(filters, (QStringList{"NSF File(s) (*.nsf)", "DXL export(s) (*.dxl)"}));
  answer(false);
  // The second call is cancelled; it is only there to see that the dialog now opens in the folder
  // of the file picked before. The recorded path has a "/" added because folder.Path() ends with
  // one.
  chooser.OpenFiles("Add NSF File(s)", "NSF File(s) (*.nsf)");
  EXPECT_EQ(opened_in.toStdString() + "/", folder.Path());
}

TEST(Keyboard, TheMainWindowsShortcutsReachTheirCommands) {
  testing_support::WindowWorld w;
  ui::UserInput window(w.app, w.services);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const std::string a = w.scratch / "a.nsf", b = w.scratch / "b.nsf";
  testing_support::WriteFileBytes(a, "x");
  testing_support::WriteFileBytes(b, "x");
  // A single queued answer holds both paths, so one Ctrl+O adds two rows.
  w.chooser.files.push_back({a, b});
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(w.chooser.captions, std::vector<std::string>{"Add NSF File(s)"});
  auto* list = window.findChild<QTreeWidget*>("FileList");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Every row has the same icon, and a long path is cut in its middle.
  EXPECT_FALSE(list->topLevelItem(1)->icon(0).isNull());
  EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(list->topLevelItem(1)->toolTip(ui::kPathColumn).toStdString(), b);

  list->setFocus();
  list->setCurrentItem(list->topLevelItem(0));
  // Delete removes the current row, row 0, which leaves b as the only row.
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(ui::kPathColumn).toStdString(), b);

  QTest::keyClick(&window, Qt::Key_F1);
  EXPECT_EQ(w.desktop.opened, std::vector<std::string>{"file:///guide.md"});
  // Earlier messages are cleared and both the list and the rules are emptied, so Ctrl+E finds
  // nothing to export and its message is the last one shown.
  w.prompter.messages.clear();
  list->clear();
  window.Rules().RemoveAll();
  QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);  // Export, with nothing to export
  EXPECT_EQ(w.prompter.messages.back(), "Please add nsf files to export");
}

TEST(DragAndDrop, DroppedFilesAreAddedAndDroppedFoldersSearched) {
  testing_support::WindowWorld w;
  ui::UserInput window(w.app, w.services);
  window.show();
  const std::string folder = w.scratch / "archive";
  std::filesystem::create_directories(folder + "/2024");
  const std::string top = w.scratch / "top.nsf", nested = folder + "/2024/old.NSF";
  // The folder holds a nested .NSF file with an upper-case extension and a .txt file beside it, so
  // the search's extension test is checked both ways.
  for (const std::string& path : {top, nested, folder + "/notes.txt"})
    testing_support::WriteFileBytes(path, "x");
  const std::string text_file = w.scratch / "readme.txt";
  testing_support::WriteFileBytes(text_file, "x");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(top)),
                QUrl::fromLocalFile(QString::fromStdString(text_file)),
                QUrl::fromLocalFile(QString::fromStdString(folder))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // The enter event must be accepted, or a real drag would never be offered the drop.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  // The folder is searched in the background; the list is read only after Searching() turns false.
  ASSERT_TRUE(WaitUntil([&] { return !window.Rules().Searching(); }));
  std::vector<std::string> listed;
  for (const auto& row : window.Rules().Files().Rows()) listed.push_back(row.Path);
  // Files with other extensions are dropped and the folder's match comes after the dropped file:
  // top.nsf first, then old.NSF.
  EXPECT_EQ(listed, (std::vector<std::string>{top, nested}));
}

TEST(Keyboard, SpaceTicksTheCurrentFolderAndTheArrowsListTheOneReached) {
  engine::CXHtmlTree model;
  testing_support::RecordingTarget window;
  model.SetParentWindow(&window);
  ui::CheckBoxTreeView view(model);
  const auto root = model.InsertRoot("mail.nsf", 0);
  const auto inbox = model.InsertChild(root, "Inbox", 0, 11, false);
  const auto sent = model.InsertChild(root, "Sent", 0, 12, false);
  // Checking the root checks both children as well, so Space on Inbox unticks Inbox alone.
  model.SetCheck(root, true);
  model.Expand(root);
  view.show();
  view.setFocus();
  view.setCurrentItem(view.ItemOf(inbox));
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_FALSE(model.GetCheck(inbox));
  EXPECT_TRUE(model.GetCheck(sent));
  // The model changes at once, but the view's item catches up later, hence the wait for the root
  // to show partially checked.
  ASSERT_TRUE(WaitUntil([&] { return view.ItemOf(root)->checkState(0) == Qt::PartiallyChecked; }));
  // Moving down to Sent sends exactly one WM_TREE_LABEL_CLICKED to the parent window, with Sent's
  // handle as lParam, and the model's selection follows.
  QTest::keyClick(&view, Qt::Key_Down);
  const auto clicks = window.Only(sys::WM_TREE_LABEL_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].lParam, sent);
  EXPECT_EQ(model.GetSelectedItem(), sent);
}

}  // namespace

int main(int argc, char** argv) { return testing_support::RunQtTests(argc, argv); }
