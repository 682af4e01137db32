// The Qt windows on the offscreen platform: their controls, the blocking
// calls from workers, the tree's clicks, and a whole export from the main
// window compared with the command line's on the same store.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "ln/store_builder.h"
#include "tests/ui/qt_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/about_dialog.h"
#include "ui/qt_window_thread.h"
#include "ui/save_filter_dlg.h"
#include "ui/user_input.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Find;
using testing_support::WaitUntil;

// The windows' world with the real window thread, task thread and jobs.
struct QtWorld : testing_support::WindowWorld {
  // The base world's services are pointed at this struct's own members, so those services can be
  // used only while this QtWorld lives. The job runner is built from the base's app, which the
  // base class constructs before any member declared here.
  QtWorld() : jobs(app) {
    services.Thread = &window_thread;
    services.Tasks = &task_thread;
    services.Jobs = &jobs;
  }
  ui::QtWindowThread window_thread;
  ui::TaskThread task_thread;
  engine::JobRunner jobs;
};

TEST(Windows, MainWindowShowsItsControlsAsDesigned) {
  QtWorld w;
  ui::UserInput window(w.app, w.services);
  window.show();
  EXPECT_EQ(window.windowTitle().toStdString(), "Pellitrane NSF Converter");
  // A window of the desktop: a title bar, resizable, minimised and maximised.
  EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_TRUE(window.isSizeGripEnabled());
  // Each row names a button by its object name. It gives the label, where the letter after & is
  // the mnemonic. It also gives the tooltip, the controlId property and whether the button is
  // visible once the window is shown. Stop is the only row expected hidden.
  struct Case {
    const char* name;
    const char* text;
    const char* tooltip;
    int id;
    bool visible;
  };
  const Case cases[] = {
      {"AddFiles", "&Add NSF File(s)", "Add NSF files (Ctrl+O)", 1000, true},
      {"SearchFiles", "&Search NSF File(s)", "Search a folder for NSF files", 1032, true},
      {"RemoveFile", "&Remove File", "Remove the selected files from the list (Delete)", 1009,
       true},
      {"RemoveAll", "Remove A&ll", "Remove every file from the list", 1035, true},
      {"Preview", "&Preview", "Preview of the selected file", 1018, true},
      {"Stop", "S&top", "Stop the running process", 1034, false},
      {"Help", "&Help", "Help (F1)", 1030, true},
      {"Export", "&Export", "Export every listed file (Ctrl+E)", 1012, true},
      {"Close", "&Close", "Close the application", 1, true},
  };
  for (const Case& c : cases) {
    // Each failure inside the loop is reported with the button's name.
    SCOPED_TRACE(c.name);
    auto* button = Find<QPushButton>(window, c.name);
    // A missing button ends the test here, so the calls below never touch a null pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), c.text);
    EXPECT_EQ(button->toolTip().toStdString(), c.tooltip);
    EXPECT_EQ(button->property("controlId").toInt(), c.id);
    EXPECT_EQ(button->isVisible(), c.visible);
    // Every listed button must carry an icon.
    EXPECT_FALSE(button->icon().isNull());
  }
  // Close being the default button is what makes the Return key below act as a click on Close.
  EXPECT_TRUE(Find<QPushButton>(window, "Close")->isDefault());
  // The scripted prompter answers no to the close question, so the key press must ask once and
  // record no quit.
  w.prompter.answers = {false};
  QTest::keyClick(&window, Qt::Key_Return);  // Enter is Close, which asks first
  EXPECT_EQ(w.prompter.questions, std::vector<std::string>{"Do you want to Close Application ?"});
  EXPECT_TRUE(w.desktop.quits.empty());
  // Each Help menu action is shown as text=data, and the three are joined in menu order to compare
  // the whole menu at once.
  QStringList entries;
  for (QAction* action : Find<QPushButton>(window, "Help")->menu()->actions())
    entries << action->text() + "=" + action->data().toString();
  EXPECT_EQ(entries.join(",").toStdString(), "Help=32771,Software Homepage=32774,About=32775");
  EXPECT_EQ(Find<QLineEdit>(window, "Status")->text().toStdString(),
            "Add NSF Files to continue the process.");
  // The progress bar stays hidden until some work runs.
  EXPECT_FALSE(Find<QProgressBar>(window, "ProgressBar")->isVisible());
  // The file list's header item holds the three column titles.
  QTreeWidgetItem* header = Find<QTreeWidget>(window, "FileList")->headerItem();
  EXPECT_EQ((QStringList{header->text(0), header->text(1), header->text(2)}),
            (QStringList{"Name", "Size", "File Path"}));
}

TEST(Windows, AddFromAWorkerFillsTheListAndEscapeEndsTheProgram) {
  QtWorld w;
  ui::UserInput window(w.app, w.services);
  window.show();
  std::vector<std::string> chosen;
  // Thirty one-byte files are written into the scratch folder, so the paths the chooser returns
  // exist on disk.
  for (int i = 0; i < 30; ++i) {
    chosen.push_back(w.scratch / ("f" + std::to_string(i) + ".nsf"));
    testing_support::WriteFileBytes(chosen.back(), "x");
  }
  // One queued selection of all 30 paths is what the Add button's chooser hands back.
  w.chooser.files.push_back(chosen);
  QTest::mouseClick(Find<QPushButton>(window, "AddFiles"), Qt::LeftButton);
  // Adding runs as a task, so the list is read only after no task runs and Stop is hidden again.
  ASSERT_TRUE(WaitUntil([&] { return w.app.TaskRunning == 0 && !window.Rules().StopVisible(); }));
  auto* list = Find<QTreeWidget>(window, "FileList");
  ASSERT_EQ(list->topLevelItemCount(), 30);
  // The last row shows the last chosen path, so the list keeps the chooser's order.
  EXPECT_EQ(list->topLevelItem(29)->text(ui::kPathColumn).toStdString(), chosen[29]);
  EXPECT_EQ(Find<QLineEdit>(window, "Status")->text().toStdString(), "Total number of files: [30]");

  // Selecting rows in the view is what Remove File removes.
  list->topLevelItem(3)->setSelected(true);
  // Rows 3 and 5 are selected together, so one Remove File click must drop both.
  list->topLevelItem(5)->setSelected(true);
  QTest::mouseClick(Find<QPushButton>(window, "RemoveFile"), Qt::LeftButton);
  EXPECT_EQ(list->topLevelItemCount(), 28);
  // After removing indices 3 and 5 from 30 rows, 28 remain. The row that held chosen[4] moves up
  // into index 3.
  EXPECT_EQ(list->topLevelItem(3)->text(ui::kPathColumn).toStdString(), chosen[4]);

  // Escape ends the program, and the desktop double records one quit with exit code 0.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
}

TEST(Windows, AboutBoxClosesThroughOkEnterAndEscape) {
  // A fresh dialog is used for each key, so each close is tested from a shown state.
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    ui::CQuellmarAboutDlg about;
    about.show();
    QTest::keyClick(&about, key);
    // The key's value is printed with a failure to tell the two passes apart.
    EXPECT_FALSE(about.isVisible()) << key;
  }
  ui::CQuellmarAboutDlg about;
  about.show();
  QTest::mouseClick(about.findChild<QPushButton*>("AboutOk"), Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  // The title label is drawn at a 15 pixel font.
  EXPECT_EQ(about.findChild<QWidget*>("AboutTitle")->font().pixelSize(), 15);
}

// A prompter that notes how many event rows the window shows when a
// message box comes up.
class RowCountingPrompter : public testing_support::ScriptedPrompter {
 public:
  // Records the event model's row count at the moment a message box would appear, or -1 if no
  // model is set yet. It then lets the scripted prompter record and answer as usual.
  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override {
    rows_when_shown.push_back(rows ? rows->rowCount() : -1);
    ScriptedPrompter::ShowMessage(text, caption, icon);
  }
  // This stays null until the test has shown the dialog and found its event list.
  QAbstractItemModel* rows = nullptr;
  std::vector<int> rows_when_shown;
};

TEST(Windows, ProgressWindowTakesWorkerMessagesAndRowsInOrder) {
  QtWorld w;
  RowCountingPrompter prompter;
  // The dialog takes its prompter from the services, so the swap must come before the dialog is
  // built.
  w.services.Prompter = &prompter;
  engine::RunLog log(w.app);
  ui::MigrationDlg progress(w.app, log, w.services);
  progress.show();
  QAbstractItemModel* events = Find<QListView>(progress, "Events")->model();
  prompter.rows = events;
  auto* exit = Find<QPushButton>(progress, "Exit");
  // Exit stays disabled until the run has ended.
  EXPECT_FALSE(exit->isEnabled());
  // The worker never waits for the rows and bar messages, only for the
  // message box, which still comes after the rows sent before it.
  const int kRows = 5000;
  // Every message below comes from a thread that is not the GUI thread, which is the path a real
  // run's worker takes.
  std::thread worker([&] {
    progress.Send(sys::WM_PROGRESS_ITEM_SETRANGE, 0, kRows);
    for (int i = 0; i < kRows; ++i) {
      progress.AddEvent("row " + std::to_string(i));
      // The item bar moves only on every tenth row. The last position sent is i = 4990, which the
      // bar check below expects.
      if (i % 10 == 0) progress.Send(sys::WM_PROGRESS_ITEM_SETPOS, i, 0);
      // At i = 2500, rows 0 through 2500 have been added, which is 2501 rows, or kRows / 2 + 1.
      if (i == kRows / 2) progress.WorkerPrompter().ShowMessage("half way", "", {});
    }
    progress.Send(sys::WM_PROGRESS_FOLDER_SETRANGE, 0, 3);
    progress.Send(sys::WM_PROGRESS_FOLDER_SETPOS, 2, 0);
    // Ending the run is what enables Exit, which the GUI thread waits for below.
    progress.RunEnded({});
  });
  // The worker is joined only after the wait, because its message box call blocks until the GUI
  // thread answers it.
  ASSERT_TRUE(WaitUntil([&] { return exit->isEnabled(); }));
  worker.join();
  // The outcome of the run comes after every row.
  EXPECT_EQ(prompter.rows_when_shown, (std::vector<int>{kRows / 2 + 1, kRows}));
  ASSERT_EQ(events->rowCount(), kRows);
  // Misplaced rows are counted into one number, so an ordering fault gives one failure rather than
  // thousands.
  int out_of_place = 0;
  for (int i = 0; i < kRows; ++i)
    out_of_place += events->index(i, 0).data().toString() != QString("row %1").arg(i);
  EXPECT_EQ(out_of_place, 0);
  auto* items = Find<QProgressBar>(progress, "ItemBar");
  EXPECT_EQ(items->maximum(), kRows);
  // 5000 - 10 = 4990, the last multiple of ten that the loop sent.
  EXPECT_EQ(items->value(), kRows - 10);
  auto* folders = Find<QProgressBar>(progress, "FolderBar");
  EXPECT_EQ(folders->maximum(), 3);
  EXPECT_EQ(folders->value(), 2);
  // Once the run ends, the item bar and Stop are hidden.
  EXPECT_FALSE(items->isVisible());
  EXPECT_FALSE(Find<QPushButton>(progress, "Stop")->isVisible());
}

// The rows of a tree view in display order: text, check state, open.
std::vector<std::string> ViewRows(QTreeWidget& view) {
  // Walks every item in pre-order, whether or not its parent is open. Each row is written as its
  // text, then Qt's check state number (0 unchecked, 1 partial, 2 checked), then " open" if it is
  // expanded, for example "mail.nsf 2 open".
  std::vector<std::string> rows;
  for (QTreeWidgetItemIterator it(&view); *it; ++it)
    rows.push_back((*it)->text(0).toStdString() + " " + std::to_string((*it)->checkState(0)) +
                   ((*it)->isExpanded() ? " open" : ""));
  return rows;
}

std::vector<std::string> ModelRows(const engine::CXHtmlTree& model) {
  // Builds the same strings as ViewRows from the model. The model's three check states are mapped
  // onto Qt's numbers, so the two vectors compare as equal only when the view mirrors the model
  // row for row.
  std::vector<std::string> rows;
  for (auto node = model.GetRootItem(); node; node = model.GetNextItem(node)) {
    const auto state = model.GetCheckState(node);
    const int shown = state == engine::CXHtmlTree::CheckState::Checked   ? Qt::Checked
                      : state == engine::CXHtmlTree::CheckState::Partial ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked;
    rows.push_back(model.GetItemText(node) + " " + std::to_string(shown) +
                   (model.IsExpanded(node) ? " open" : ""));
  }
  return rows;
}

TEST(Windows, TreeViewShowsTheModelsChangesInOrderAcrossBatches) {
  engine::CXHtmlTree model;
  ui::CheckBoxTreeView view(model);
  view.show();
  // The first batch is a root with five plain children and a Projects child, and checking the root
  // marks the whole batch.
  const auto root = model.InsertRoot("mail.nsf", 0);
  for (int i = 0; i < 5; ++i) model.InsertChild(root, "f" + std::to_string(i), 0, i, false);
  const auto nested = model.InsertChild(root, "Projects", 0, 0, false);
  model.SetCheck(root, true);
  ASSERT_NE(view.ItemOf(root), nullptr);  // the first batch is shown
  EXPECT_EQ(ViewRows(view), ModelRows(model));

  // The next batch puts rows before and after those shown, at the top
  // level and below a shown row, and changes shown rows.
  model.InsertChild(root, "first", 0, 0, true);
  // This batch adds rows before and after the shown ones, both at the top level and under the
  // shown Projects row. It also nests Q1 under the new 2024 row and ends with a second root.
  model.InsertChild(nested, "2025", 0, 0, false);
  const auto y2024 = model.InsertChild(nested, "2024", 0, 0, true);
  model.InsertChild(y2024, "Q1", 0, 0, false);
  model.InsertChild(root, "last", 0, 0, false);
  model.SetCheck(model.FindChild(root, "f2"), true);
  model.SetCheck(y2024, true);
  model.Expand(root);
  model.Expand(nested);
  model.InsertRoot("second.nsf", 0);
  // The view takes the second batch later, so the test waits until it holds as many rows as the
  // model before comparing them.
  ASSERT_TRUE(WaitUntil([&] { return ViewRows(view).size() == model.GetCount(); }));
  EXPECT_EQ(ViewRows(view), ModelRows(model));
}

// A store with two Memo documents, both in ($Inbox), and two empty folders under Projects. The
// tests look these folders up in the tree as Inbox, Projects, 2024 and 2025.
const char* const kTreeStore = R"json({
 "documents": [
  {"key": "a", "form": "Memo", "items": {"Subject": "Old"}},
  {"key": "b", "form": "Memo", "items": {"Subject": "New"}}
 ],
 "views": [
  {"name": "($Inbox)", "folder": true, "entries": ["a", "b"]},
  {"name": "Projects\\2024", "folder": true, "entries": []},
  {"name": "Projects\\2025", "folder": true, "entries": []}
 ]
})json";

TEST(Windows, PreviewTreeTogglesOnTheBoxAndListsOnTheLabel) {
  QtWorld w;
  const std::string store = w.scratch / "tree.nsf";
  ln::BuildStoreFromText(kTreeStore, store, w.scratch.Path());
  ui::UserInput window(w.app, w.services);
  window.show();
  // Files are added by name, skipping the chooser, and the wait covers the adding task.
  window.Rules().AddNamedFiles({store});
  ASSERT_TRUE(WaitUntil([&] { return window.Rules().Files().Count() == 1 && !w.app.TaskRunning; }));
  window.Rules().Files().Select({0}, 0);
  window.Rules().Preview();
  ui::CLotusNotesDlg* preview = window.PreviewWindow();
  ASSERT_NE(preview, nullptr);
  // Loading the tree has ended once the bar and Stop are hidden.
  ASSERT_TRUE(WaitUntil([&] { return !preview->Rules().BarAndStopVisible(); }));
  // The main window hides while the preview is open.
  EXPECT_FALSE(window.isVisible());

  ui::CheckBoxTreeView& view = preview->TreeView();
  engine::CXHtmlTree& tree = preview->Rules().Tree();
  const auto root = tree.GetRootItem();
  const auto projects = tree.FindChild(root, "Projects");
  const auto y2024 = tree.FindChild(projects, "2024");
  // Child rows only get on-screen rectangles once their parents are expanded.
  view.expandAll();
  // A click on the box of the checked 2024 row unchecks it. Its parent and the root then become
  // partial.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.CheckBoxRect(view.ItemOf(y2024)).center());
  EXPECT_FALSE(tree.GetCheck(y2024));
  EXPECT_EQ(view.ItemOf(projects)->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(view.ItemOf(root)->checkState(0), Qt::PartiallyChecked);
  // A click on the partial Projects box checks it along with 2024 below it, which makes the root
  // fully checked again.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.CheckBoxRect(view.ItemOf(projects)).center());
  EXPECT_EQ(view.ItemOf(y2024)->checkState(0), Qt::Checked);
  EXPECT_EQ(view.ItemOf(root)->checkState(0), Qt::Checked);

  // A click on the label rather than the box loads that folder's documents into the item list.
  const auto inbox = tree.FindChild(root, "Inbox");
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.LabelRect(view.ItemOf(inbox)).center());
  ASSERT_TRUE(WaitUntil(
      [&] { return preview->Rules().Status() == "Click Export to continue the process."; }));
  QAbstractItemModel* items = Find<QTreeView>(*preview, "Items")->model();
  ASSERT_EQ(items->rowCount(), 2);
  // The first item row holds the second memo, and column 3 is the Subject column.
  EXPECT_EQ(items->index(0, 3).data().toString().toStdString(), "New");
  EXPECT_EQ(items->headerData(3, Qt::Horizontal).toString().toStdString(), "Subject");
  EXPECT_TRUE(tree.GetCheck(inbox));  // the label click did not toggle

  // Back shows the main window again and clears its preview.
  QTest::mouseClick(Find<QPushButton>(*preview, "Back"), Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.PreviewWindow(), nullptr);
}

TEST(Windows, PreviewExportWritesOnlyTheCheckedFolders) {
  QtWorld w;
  const std::string store = w.scratch / "tree.nsf";
  const std::string out = w.scratch / "out";
  fs::create_directories(out);
  ln::BuildStoreFromText(kTreeStore, store, w.scratch.Path());
  ui::UserInput window(w.app, w.services);
  window.show();
  window.Rules().AddNamedFiles({store});
  ASSERT_TRUE(WaitUntil([&] { return window.Rules().Files().Count() == 1 && !w.app.TaskRunning; }));
  window.Rules().Files().Select({0}, 0);
  window.Rules().Preview();
  ui::CLotusNotesDlg* preview = window.PreviewWindow();
  ASSERT_TRUE(WaitUntil([&] { return !preview->Rules().BarAndStopVisible(); }));
  engine::CXHtmlTree& tree = preview->Rules().Tree();
  // Everything starts checked, so toggling 2025 leaves it as the only unchecked folder.
  tree.ClickCheckBox(tree.FindChild(tree.FindChild(tree.GetRootItem(), "Projects"), "2025"));

  // The export click opens a modal dialog and does not return until it closes. This timer is
  // queued first so it fires inside that dialog's event loop, fills in the destination and presses
  // Ok.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("Destination")->setText(QString::fromStdString(out));
    QTest::mouseClick(dialog->findChild<QPushButton*>("Ok"), Qt::LeftButton);
  });
  QTest::mouseClick(Find<QPushButton>(*preview, "Export"), Qt::LeftButton);
  // The progress window exists once the click returns, and the preview is hidden by then.
  ui::MigrationDlg* progress = window.ProgressWindow();
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(preview->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return progress->Rules().ExitEnabled(); }));

  std::vector<std::string> written;
  // Directories are listed too, so a folder name alone is enough to match in has.
  for (const auto& entry : fs::recursive_directory_iterator(out))
    written.push_back(fs::relative(entry.path(), out).string());
  std::sort(written.begin(), written.end());
  // Matches any written path that contains the given part anywhere.
  const auto has = [&](const std::string& part) {
    return std::any_of(written.begin(), written.end(), [&](const std::string& path) {
      return path.find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("Inbox/MboxFile.mbx")) << ::testing::PrintToString(written);
  EXPECT_TRUE(has("2024"));
  EXPECT_FALSE(has("2025"));
  const std::string mbox = testing_support::ReadFileBytes(
      out + "/" + *std::find_if(written.begin(), written.end(), [](const std::string& path) {
        return path.find("Inbox/MboxFile.mbx") != std::string::npos;
      }));
  // Each Subject header that follows a newline is counted as one message, and the two memos of the
  // inbox give 2.
  size_t messages = 0;
  for (size_t at = mbox.find("\nSubject: "); at != std::string::npos;
       at = mbox.find("\nSubject: ", at + 1))
    ++messages;
  EXPECT_EQ(messages, 2u);
}

// Every file below `folder` with its bytes, by relative path; MIME
// boundaries, which differ from run to run, are masked.
std::map<std::string, std::string> Tree(const std::string& folder) {
  // Compiled once. It matches each generated part boundary so two exports can be compared byte for
  // byte.
  static const std::regex boundary("__=_Part_Boundary_[0-9]+_[0-9]+\\.[0-9]+");
  std::map<std::string, std::string> files;
  // Only regular files are kept. The map sorts them by relative path, so the name lists built from
  // two trees line up.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = std::regex_replace(
          testing_support::ReadFileBytes(entry.path().string()), boundary, "<boundary>");
  return files;
}

// The command line's options and the advanced settings' controls that
// choose the same output.
struct ExportCase {
  const char* name;
  const char* options;
  // The object names of the advanced settings' buttons to click, in order. An empty list leaves
  // the advanced dialog unopened.
  std::vector<const char*> clicked;  // in the advanced settings
};

// Names each case in gtest's output by its name field alone.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class WindowsExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(WindowsExport, WritesWhatTheCommandLineWritesWithTheSameChoices) {
  const ExportCase& c = GetParam();
  QSettings().clear();  // no choice of another case is offered again
  QtWorld w;
  const std::string store = w.scratch / "mail.nsf";
  // The store is built from the example mail data, so the command line and the window read the
  // same file.
  ln::BuildStore(std::string(PELLITRANE_SOURCE_DIR) + "/examples/mail.json", store);
  const std::string cli_out = w.scratch / "cli", gui_out = w.scratch / "gui";
  fs::create_directories(cli_out);
  fs::create_directories(gui_out);
  // The command line converts quietly into its own folder, with its logs in scratch. Its summary
  // goes through a shell redirect into cli.txt.
  const std::string command = std::string(PELLITRANE_BIN_DIR) + "/pellitrane convert -q -o " +
                              cli_out + " --log-dir " + w.scratch.Path() + " " + c.options + " " +
                              store + " > " + w.scratch / "cli.txt";
  // A non-zero exit status from the command ends the case before the window runs.
  ASSERT_EQ(std::system(command.c_str()), 0);

  ui::UserInput window(w.app, w.services);
  window.show();
  window.Rules().AddNamedFiles({store});
  ASSERT_TRUE(WaitUntil([&] { return window.Rules().Files().Count() == 1 && !w.app.TaskRunning; }));
  // The export options dialog is modal: answer it once it shows.
  QTimer::singleShot(0, [&] {
    // Runs inside the export options dialog's own event loop, because the timer is queued before
    // the Export click that opens it.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("Destination")->setText(QString::fromStdString(gui_out));
    if (!c.clicked.empty()) {
      // Queued before clicking AdvanceSetting, so it fires inside the advanced dialog's nested
      // modal loop. It clicks each listed control and then that dialog's Ok, which returns control
      // to the options dialog.
      QTimer::singleShot(0, [&] {
        auto* advanced = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(advanced, nullptr);
        for (const char* control : c.clicked) Find<QAbstractButton>(*advanced, control)->click();
        QTest::mouseClick(advanced->findChild<QPushButton*>("Ok"), Qt::LeftButton);
      });
      QTest::mouseClick(dialog->findChild<QPushButton*>("AdvanceSetting"), Qt::LeftButton);
    }
    // This Ok is reached only after any advanced dialog has closed, and it starts the export.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Ok"), Qt::LeftButton);
  });
  QTest::mouseClick(Find<QPushButton>(window, "Export"), Qt::LeftButton);
  ui::MigrationDlg* progress = window.ProgressWindow();
  ASSERT_NE(progress, nullptr);
  // The main window hides while the progress window runs the export.
  EXPECT_FALSE(window.isVisible());
  ASSERT_TRUE(WaitUntil([&] { return progress->Rules().ExitEnabled(); }));
  // The run's own closing message is replaced by the window's outcome,
  // which tells the run's totals.
  ASSERT_EQ(w.app.TotalErrors, 0u);
  // The plain completion text is shown exactly once when the run had no warnings, and never when
  // it had warnings.
  EXPECT_EQ(std::count(w.prompter.messages.begin(), w.prompter.messages.end(),
                       "Conversion from NSF to MBOX file Completed."),
            w.app.TotalWarnings == 0 ? 1 : 0);
  // rfind from position 0 tests whether the last message starts with the completion text, which
  // may be followed by the run's totals.
  EXPECT_EQ(w.prompter.messages.back().rfind("Conversion from NSF to MBOX file Completed.", 0), 0u)
      << w.prompter.messages.back();
  // The completion text is also the last row of the event list.
  EXPECT_EQ(progress->Rules().Events().back(), "Conversion from NSF to MBOX file Completed.");

  const auto cli_files = Tree(cli_out), gui_files = Tree(gui_out);
  ASSERT_FALSE(cli_files.empty());
  std::vector<std::string> cli_names, gui_names;
  for (const auto& [name, bytes] : cli_files) cli_names.push_back(name);
  for (const auto& [name, bytes] : gui_files) gui_names.push_back(name);
  // Both maps are sorted, so equal name lists mean the same set of files in the same order.
  EXPECT_EQ(gui_names, cli_names);
  for (const auto& [name, bytes] : cli_files)
    EXPECT_EQ(gui_files.count(name) ? gui_files.at(name) : "", bytes) << name;
  const std::string summary = testing_support::ReadFileBytes(w.scratch / "cli.txt");
  // The command line's summary must report the same warning and error totals as the window's run.
  EXPECT_NE(summary.find("Warnings: " + std::to_string(w.app.TotalWarnings) +
                         ", errors: " + std::to_string(w.app.TotalErrors)),
            std::string::npos)
      << summary;

  // Exit asks first, the prompter answers yes, and one quit with code 0 is recorded.
  w.prompter.answers = {true};
  QTest::mouseClick(Find<QPushButton>(*progress, "Exit"), Qt::LeftButton);
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
}

// Four cases, each pairing command line flags with the advanced settings' controls that should
// give the same output. Each case's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Choices, WindowsExport,
                         ::testing::Values(ExportCase{"Defaults", "", {}},
                                           ExportCase{"ThunderbirdTreeAndVcard4",
                                                      "--tree thunderbird --vcard 4.0",
                                                      {"ThunderbirdTree", "Vcard4"}},
                                           ExportCase{
                                               "CombinedPerFolder", "--combine", {"Combine"}},
                                           ExportCase{"EmlFilesClassic",
                                                      "--eml --layout classic",
                                                      {"EmlFiles", "ClassicLayout"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) { return testing_support::RunQtTests(argc, argv); }
