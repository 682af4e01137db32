// The main window's commands without a display: refusals, messages, log
// lines and what each command does to the list and the settings.
#include "ui/user_input_rules.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dxl_entries.h"
#include "ui/window_texts.h"

namespace {

using testing_support::WindowWorld;

class ScriptedRoutes : public ui::MainWindowRoutes {
 public:
  bool AskExportOptions() override {
    ++options_asked;
    if (options_ok) app->DestinationFolder = destination;
    return options_ok;
  }
  bool OpenPreview() override {
    ++previews;
    return window_created;
  }
  bool StartExportAll() override {
    ++exports;
    return window_created;
  }
  app::CLotusNotesApp* app = nullptr;
  std::string destination = "/out/";
  bool options_ok = true;
  bool window_created = true;
  int options_asked = 0, previews = 0, exports = 0;
};

// Calls a function whenever a row appears (to press Stop mid-task).
class RowHook : public ui::UserInputView {
 public:
  void RowAppended(const ui::NsfFileList::Row&) override {
    if (on_row) on_row();
  }
  std::function<void()> on_row;
};

class MainWindow : public ::testing::Test {
 protected:
  MainWindow()
      : log(w.app),
        rules(w.app, log,
              {w.prompter, w.chooser, w.thread, w.tasks, w.desktop, routes, w.services.Help}) {
    routes.app = &w.app;
    rules.Open();
  }

  // A file that exists in the scratch folder.
  std::string File(const std::string& relative) {
    std::string path = w.scratch / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing_support::WriteFileBytes(path, "x");
    return path;
  }
  // A scratch path as the masked log shows it.
  std::string Logged(const std::string& path) const {
    return "<dir>/" + path.substr(w.scratch.Path().size());
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& row : rules.Files().Rows()) out.push_back(row.Path);
    return out;
  }
  void AddListed(const std::vector<std::string>& paths) {
    w.chooser.files.push_back(paths);
    w.prompter.messages.clear();
    rules.AddFiles();
    w.prompter.messages.clear();
    w.chooser.captions.clear();
  }

  WindowWorld w;
  ScriptedRoutes routes;
  engine::RunLog log;
  ui::UserInputRules rules;
};

TEST_F(MainWindow, StartsWithTheStartStateAndCreatesTheRunLog) {
  EXPECT_EQ(rules.Status(), "Add NSF Files to continue the process.");
  EXPECT_FALSE(rules.BarVisible());
  EXPECT_FALSE(rules.StopVisible());
  EXPECT_TRUE(rules.Files().Empty());
  EXPECT_EQ(rules.ExtractAll, 0);
  EXPECT_TRUE(w.app.LogFile.IsOpen());
  EXPECT_NE(w.LogText().find("Start Processing Time:\t<time>"), std::string::npos);
}

// On a machine without a desktop folder the window makes none at start:
// its run log waits for the destination the export options choose and
// then holds every line from the start.
TEST(MainWindowWithoutDesktop, MakesNoDesktopFolderAndLogsIntoTheDestination) {
  namespace fs = std::filesystem;
  WindowWorld w;
  testing_support::ScopedHome home(w.scratch / "home");
  fs::create_directories(w.scratch / "home");
  fs::create_directories(w.scratch / "out");
  w.app.LogFolder.clear();
  ScriptedRoutes routes;
  routes.app = &w.app;
  routes.destination = w.scratch / "out/";
  engine::RunLog log(w.app);
  ui::UserInputRules rules(
      w.app, log, {w.prompter, w.chooser, w.thread, w.tasks, w.desktop, routes, w.services.Help});
  rules.Open();
  const std::string a = w.scratch / "a.nsf";
  testing_support::WriteFileBytes(a, "x");
  w.chooser.files.push_back({a});
  rules.AddFiles();
  EXPECT_FALSE(w.app.LogFile.IsOpen());
  EXPECT_TRUE(fs::is_empty(w.scratch / "home"));

  rules.Export();
  EXPECT_EQ(routes.exports, 1);
  log.WriteLine("the run's first line");  // as the run that Export starts writes it
  EXPECT_EQ(fs::path(w.app.LogFilePath).parent_path(), fs::path(w.scratch / "out"));
  const std::string text = w.LogText();
  EXPECT_NE(text.find("the run's first line"), std::string::npos) << text;
  EXPECT_NE(text.find("Start Processing Time:\t<time>\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Total number of files: [1]"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_empty(w.scratch / "home"));
}

TEST_F(MainWindow, EveryCommandThatWouldDisturbARunningTaskIsRefused) {
  struct Case {
    const char* command;
    std::function<void(ui::UserInputRules&)> run;
    const char* message;
  };
  const Case cases[] = {
      {"add", &ui::UserInputRules::AddFiles, ui::kStopToAddMessage},
      {"search", &ui::UserInputRules::SearchFiles, ui::kStopToSearchMessage},
      {"remove", &ui::UserInputRules::RemoveFile, ui::kStopToRemoveMessage},
      {"remove all", &ui::UserInputRules::RemoveAll, ui::kStopToRemoveMessage},
      {"preview", &ui::UserInputRules::Preview, ui::kWaitForProcessMessage},
      {"export", &ui::UserInputRules::Export, ui::kWaitForProcessMessage},
      {"close", &ui::UserInputRules::Close, ui::kWaitForProcessMessage},
  };
  AddListed({File("a.nsf")});
  rules.Files().Select({0}, 0);
  const std::string log_before = w.LogText();
  w.app.LogFile.Open(w.app.LogFilePath, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    w.prompter.messages.clear();
    w.app.TaskRunning = 1;
    c.run(rules);
    EXPECT_EQ(w.prompter.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(w.prompter.questions.empty());
    EXPECT_EQ(rules.Files().Count(), 1);
  }
  EXPECT_EQ(w.LogText(), log_before);
  EXPECT_TRUE(w.chooser.captions.empty());
  EXPECT_EQ(routes.options_asked + routes.previews + routes.exports, 0);
  EXPECT_TRUE(w.desktop.quits.empty());
}

TEST_F(MainWindow, AddListsChosenFilesOnceAndReportsMissingOnes) {
  const std::string a = File("a.nsf"), b = File("B.NSF");
  std::string upper_a = a;
  upper_a.replace(upper_a.size() - 5, 5, "A.NSF");
  const std::string missing = w.scratch / "gone.nsf";
  const std::string doubled = w.scratch.Path() + "/c.nsf";  // "dir//c.nsf"
  File("c.nsf");
  w.chooser.files.push_back({a, upper_a, missing, b, doubled, a});
  rules.AddFiles();

  EXPECT_EQ(Paths(), (std::vector<std::string>{a, b, w.scratch / "c.nsf"}));
  EXPECT_EQ(w.prompter.messages,
            (std::vector<std::string>{ui::kNotCorruptReminder,
                                      missing + " Selected file is not valid."}));
  EXPECT_EQ(rules.Status(), "Total number of files: [3]");
  EXPECT_FALSE(rules.BarVisible());
  EXPECT_FALSE(rules.StopVisible());
  EXPECT_EQ(w.app.TaskRunning, 0);
  EXPECT_EQ(w.chooser.captions, std::vector<std::string>{"Add NSF File(s)"});
  const std::string text = w.LogText();
  const std::string expected =
      "Please make sure that nsf files are not corrupt.\r\n"
      "Total number of nsf files:\r\n" +
      Logged(a) + "\r\n" + Logged(missing) + " Selected file is not valid.\r\n" + Logged(b) +
      "\r\n" + Logged(w.scratch / "c.nsf") + "\r\n" + "Total number of files: [3]\r\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(MainWindow, AddCancelledOrStoppedEndsWithTheRowCountInTheStatusLine) {
  rules.AddFiles();  // cancelled
  EXPECT_EQ(rules.Status(), "Add files to continue the process.");
  EXPECT_TRUE(rules.Files().Empty());

  // Stop confirmed while the second file is being added keeps the files
  // added so far and adds no more.
  RowHook hook;
  hook.on_row = [&] { rules.Stop(); };
  rules.SetView(&hook);
  w.prompter.answers = {true};
  w.chooser.files.push_back({File("1.nsf"), File("2.nsf"), File("3.nsf")});
  rules.AddFiles();
  EXPECT_EQ(w.prompter.questions,
            std::vector<std::string>{"Are you sure to stop the running process?"});
  EXPECT_EQ(Paths(), std::vector<std::string>{w.scratch / "1.nsf"});
  EXPECT_EQ(rules.Status(), "Total number of files: [1]");
  EXPECT_EQ(w.app.TaskRunning, 0);
  rules.SetView(nullptr);
  EXPECT_NE(w.LogText().find("Add files to continue the process.\r\n"), std::string::npos);
}

TEST_F(MainWindow, AStoppedTaskThatHasNotFinishedStillHoldsTheCommandsBack) {
  class HeldTasks : public ui::TaskStarter {
   public:
    void Start(std::function<void()> task) override { held = std::move(task); }
    std::function<void()> held;
  } held;
  ui::UserInputRules r(w.app, log, {w.prompter, w.chooser, w.thread, held, w.desktop, routes, {}});
  w.chooser.files.push_back({File("a.nsf")});
  r.AddFiles();
  w.prompter.answers = {true};
  r.Stop();
  ASSERT_EQ(w.app.TaskRunning, 0);
  w.prompter.messages.clear();
  r.AddFiles();  // the stopped task has not made its last call yet
  r.RemoveAll();
  EXPECT_EQ(w.prompter.messages,
            (std::vector<std::string>{ui::kStopToAddMessage, ui::kStopToRemoveMessage}));
  held.held();  // it finishes
  w.chooser.files.push_back({File("b.nsf")});
  r.AddFiles();
  ASSERT_TRUE(held.held);
  held.held();
  EXPECT_EQ(r.Files().Count(), 1);
  EXPECT_EQ(r.Files().Rows()[0].Path, w.scratch / "b.nsf");
}

TEST_F(MainWindow, SearchFindsNsfFilesInAnyCaseBelowTheFolder) {
  File("top/mail.nsf");
  File("top/deep/er/Archive.NSF");
  File("top/mail.nsf.bak");
  File("top/nsf");
  File("top/notes.txt");
  std::filesystem::create_directory_symlink(w.scratch / "top", w.scratch / "top/deep/loop");
  const std::string listed = File("listed.nsf");
  AddListed({listed});
  w.chooser.paths.push_back("  " + w.scratch / "top" + " ");
  rules.SearchFiles();

  std::vector<std::string> found = Paths();
  std::sort(found.begin() + 1, found.end());
  EXPECT_EQ(found, (std::vector<std::string>{listed, w.scratch / "top/deep/er/Archive.NSF",
                                             w.scratch / "top/mail.nsf"}));
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{ui::kNotCorruptReminder});
  EXPECT_EQ(w.chooser.captions.back(), "Select folder to search file(s)");
  EXPECT_EQ(rules.Status(), "Total number of files: [3]");
  EXPECT_FALSE(rules.Searching());
  EXPECT_FALSE(rules.BarVisible());
  EXPECT_EQ(w.app.TaskRunning, 0);
  const std::string text = w.LogText();
  EXPECT_NE(text.find(Logged(w.scratch / "top/mail.nsf") + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("Total number of files: [3]\r\n"), std::string::npos);
}

TEST_F(MainWindow, SearchWithoutAUsableFolderOrWithoutFindsChangesNothing) {
  std::filesystem::create_directory(w.scratch / "empty");
  for (std::optional<std::string> answer :
       {std::optional<std::string>(), std::optional<std::string>(w.scratch / "nowhere"),
        std::optional<std::string>(File("file.nsf"))}) {
    w.chooser.paths.push_back(answer);
    rules.SearchFiles();
    EXPECT_EQ(rules.Status(), "Add NSF Files to continue the process.");
  }
  w.chooser.paths.push_back(w.scratch / "empty");
  rules.SearchFiles();
  EXPECT_TRUE(rules.Files().Empty());
  EXPECT_EQ(rules.Status(), "Add files to continue the process.");
  EXPECT_EQ(w.LogText().find("Add files to continue the process."), std::string::npos);
}

TEST_F(MainWindow, SearchBarCyclesWhileTheSearchRuns) {
  rules.OnSearchTimer();  // no search: the bar stays
  EXPECT_EQ(rules.BarPos(), 0);
  // A search that ends only when the test lets it.
  class HeldTasks : public ui::TaskStarter {
   public:
    void Start(std::function<void()> task) override { held = std::move(task); }
    std::function<void()> held;
  } held;
  ui::UserInputRules searching(w.app, log,
                               {w.prompter, w.chooser, w.thread, held, w.desktop, routes, {}});
  std::filesystem::create_directory(w.scratch / "some");
  w.chooser.paths.push_back(w.scratch / "some");
  searching.SearchFiles();
  ASSERT_TRUE(searching.Searching());
  EXPECT_EQ(searching.Status(), "Please wait while process is running.");
  EXPECT_TRUE(searching.StopVisible());
  EXPECT_EQ(searching.BarHigh(), 1000);
  for (int i = 0; i < 1000; ++i) searching.OnSearchTimer();
  EXPECT_EQ(searching.BarPos(), 1000);
  searching.OnSearchTimer();
  EXPECT_EQ(searching.BarPos(), 0);
  held.held();
  EXPECT_FALSE(searching.Searching());
}

TEST_F(MainWindow, RemoveFileAndRemoveAllSayWhyNothingWasRemoved) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::set<int> selected;
    std::function<void(ui::UserInputRules&)> run;
    std::string message;  // "" when rows were removed
    std::vector<std::string> left;
    std::string status;
  };
  const std::string a = File("a.nsf"), b = File("b.nsf"), c = File("c.nsf"), d = File("d.nsf");
  const Case cases[] = {
      {"remove from empty list",
       {},
       {},
       &ui::UserInputRules::RemoveFile,
       "No file(s) is present in the list to remove.",
       {},
       "Add NSF Files to continue the process."},
      {"remove without selection",
       {a, b},
       {},
       &ui::UserInputRules::RemoveFile,
       "No file(s) selected to remove.",
       {a, b},
       "Total number of files: [2]"},
      {"remove three selected",
       {a, b, c, d},
       {0, 1, 3},
       &ui::UserInputRules::RemoveFile,
       "",
       {c},
       "Total number of files: [1]"},
      {"remove the last row",
       {a},
       {0},
       &ui::UserInputRules::RemoveFile,
       "",
       {},
       "Add NSF files to continue the process."},
      {"remove all from empty list",
       {},
       {},
       &ui::UserInputRules::RemoveAll,
       "No file is present in the list to remove",
       {},
       "Add NSF Files to continue the process."},
      {"remove all",
       {a, b},
       {},
       &ui::UserInputRules::RemoveAll,
       "",
       {},
       "Add files to continue the process."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowWorld world;
    ScriptedRoutes no_routes;
    engine::RunLog case_log(world.app);
    ui::UserInputRules r(
        world.app, case_log,
        {world.prompter, world.chooser, world.thread, world.tasks, world.desktop, no_routes, {}});
    r.Open();
    if (!c.files.empty()) {
      world.chooser.files.push_back(c.files);
      r.AddFiles();
    }
    r.Files().Select(c.selected, c.selected.empty() ? -1 : *c.selected.begin());
    world.prompter.messages.clear();
    c.run(r);
    std::vector<std::string> left;
    for (const auto& row : r.Files().Rows()) left.push_back(row.Path);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(r.Status(), c.status);
    EXPECT_EQ(world.app.TaskRunning, 0);
    const std::string text = world.LogText();
    if (c.message.empty()) {
      EXPECT_TRUE(world.prompter.messages.empty());
      EXPECT_EQ(text.substr(text.size() - c.status.size() - 2), c.status + "\r\n");
    } else {
      EXPECT_EQ(world.prompter.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(text.substr(text.size() - c.message.size() - 2), c.message + "\r\n");
    }
  }
}

TEST_F(MainWindow, PreviewNeedsAListedAndChosenFile) {
  rules.Preview();
  AddListed({File("a.nsf"), File("b.nsf")});
  rules.Preview();
  EXPECT_EQ(w.prompter.messages,
            std::vector<std::string>{
                "Please select nsf file from list control to continue the process."});
  EXPECT_EQ(routes.previews, 0);

  rules.Files().Select({1}, 1);
  routes.window_created = false;
  rules.Preview();
  EXPECT_EQ(w.prompter.messages.back(), "Lotus notes dialog cannot be created");
  EXPECT_TRUE(rules.Visible());

  routes.window_created = true;
  rules.Preview();
  EXPECT_EQ(routes.previews, 2);
  EXPECT_EQ(rules.PreviewFile, w.scratch / "b.nsf");
  EXPECT_EQ(rules.ExtractAll, 0);
  EXPECT_EQ(w.app.PreviewMode, 1);
  EXPECT_FALSE(rules.Visible());
  rules.PreviewClosed();
  EXPECT_TRUE(rules.Visible());
  const std::string text = w.LogText();
  EXPECT_NE(text.find("Please add nsf files to continue the conversion process.\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Please select nsf file from list control to continue the process.\r\n"),
            std::string::npos);
  EXPECT_NE(
      text.find(Logged(w.scratch / "b.nsf") + " file is selected to see the preview for file.\r\n"),
      std::string::npos);
}

TEST_F(MainWindow, ExportImportsEachDxlExportIntoAStoreBesideTheExportFirst) {
  const std::string out = w.scratch / "out/";
  std::filesystem::create_directories(out);
  routes.destination = out;
  const std::string good = w.scratch / "Mail of Ann.DXL", bad = w.scratch / "broken.dxl";
  testing_support::WriteFileBytes(
      good,
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<database xmlns='http://www.lotus.com/dxl' version='8.5' title='Mail of Ann Lee'>\n"
      "<document form='Memo'><noteinfo noteid='8fa' unid='0A1B2C3D4E5F60718293A4B5C6D7E8F9'>"
      "<created><datetime>20240304T091500,00+01</datetime></created>"
      "<modified><datetime>20240305T101500,00+01</datetime></modified></noteinfo>\n"
      "<item name='Subject'><text>Hello</text></item>\n</document>\n</database>\n");
  testing_support::WriteFileBytes(bad, "<database xmlns='http://www.lotus.com/dxl'><document");
  const std::string nsf = File("a.nsf");
  AddListed({nsf, good, bad});
  ASSERT_EQ(rules.Files().Count(), 3);
  rules.Export();
  EXPECT_EQ(routes.exports, 1);
  ASSERT_EQ(rules.RunFileList.size(), 2u);
  EXPECT_EQ(rules.RunFileList[0].NsfPath, nsf);
  EXPECT_EQ(rules.RunFileList[1].NsfPath, out + "Mail of Ann.dxl.nsf");
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "Mail of Ann.dxl.nsf"));
  ASSERT_EQ(w.prompter.messages.size(), 1u);
  EXPECT_EQ(w.prompter.messages[0].rfind(bad + " cannot be imported: ", 0), 0u)
      << w.prompter.messages[0];
  EXPECT_EQ(w.app.TaskRunning, 0);
  EXPECT_FALSE(rules.StopVisible());
  EXPECT_FALSE(rules.Visible());  // the run's window shows
  const std::string text = w.LogText();
  EXPECT_NE(text.find("Importing DXL export: " + Logged(good) + " into " + Logged(out) +
                      "Mail of Ann.dxl.nsf"),
            std::string::npos)
      << text;
}

// A DXL export of one mail, by its UNID's last hex digit.
std::string DxlMail(char unid_end) {
  return std::string(
             "<?xml version='1.0' encoding='utf-8'?>\n"
             "<database xmlns='http://www.lotus.com/dxl' version='8.5' title='Mail of Ann Lee'>\n"
             "<document form='Memo'><noteinfo noteid='8fa' unid='0A1B2C3D4E5F60718293A4B5C6D7E8F") +
         unid_end +
         "'><created><datetime>20240304T091500,00+01</datetime></created>"
         "<modified><datetime>20240305T101500,00+01</datetime></modified></noteinfo>\n"
         "<item name='Subject'><text>Hello</text></item>\n</document>\n</database>\n";
}

TEST_F(MainWindow, AFolderOfDxlFilesIsOneExportImportedIntoOneStore) {
  const std::string out = w.scratch / "out/";
  std::filesystem::create_directories(out);
  routes.destination = out;
  const std::string mail = w.scratch / "Ann Lee", broken = w.scratch / "broken",
                    plain = w.scratch / "plain";
  std::filesystem::create_directories(mail + "/Projects");
  testing_support::WriteFileBytes(mail + "/Inbox.dxl", DxlMail('1'));
  testing_support::WriteFileBytes(mail + "/Projects/2024.DXL", DxlMail('2'));
  std::filesystem::create_directories(broken);
  testing_support::WriteFileBytes(broken + "/Inbox.dxl",
                                  "<database xmlns='http://www.lotus.com/dxl'><document");
  const std::string nsf = File("plain/deep/a.nsf");
  File("plain/deep/b.dxl");  // below the folder's top: the folder is searched

  // Chosen for a search, or dropped: a folder with DXL files in it is one
  // row; any other folder is searched for NSF files.
  w.chooser.paths.push_back(mail);
  rules.SearchFiles();
  rules.AddDropped({broken, plain});
  ASSERT_EQ(Paths(), (std::vector<std::string>{mail, broken, nsf}));

  w.prompter.messages.clear();
  rules.Export();
  EXPECT_EQ(routes.exports, 1);
  ASSERT_EQ(rules.RunFileList.size(), 2u);
  EXPECT_EQ(rules.RunFileList[0].NsfPath, out + "Ann Lee.dxl.nsf");
  EXPECT_EQ(rules.RunFileList[1].NsfPath, nsf);
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "Ann Lee.dxl.nsf"));
  EXPECT_FALSE(std::filesystem::exists(out + "broken.dxl.nsf"));
  ASSERT_EQ(w.prompter.messages.size(), 1u);
  EXPECT_EQ(w.prompter.messages[0].rfind(broken + " cannot be imported: ", 0), 0u)
      << w.prompter.messages[0];
  EXPECT_NE(w.prompter.messages[0].find("Inbox.dxl"), std::string::npos) << w.prompter.messages[0];
}

TEST(DxlStores, AreNamedAfterTheFileOrFolder) {
  EXPECT_EQ(ui::DxlStorePath("/out/", "/in/Mail of Ann.DXL"), "/out/Mail of Ann.dxl.nsf");
  EXPECT_EQ(ui::DxlStorePath("/out/", "/in/Ann Lee"), "/out/Ann Lee.dxl.nsf");
  EXPECT_EQ(ui::DxlStorePath("/out/", "/in/Ann Lee/"), "/out/Ann Lee.dxl.nsf");
}

TEST_F(MainWindow, ExportBuildsTheRunFileListAfterTheOptions) {
  w.app.PreviewMode = 1;
  rules.Export();
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{"Please add nsf files to export"});
  EXPECT_EQ(w.app.PreviewMode, 0);
  EXPECT_EQ(w.LogText().find("Please add nsf files to export"), std::string::npos);

  w.app.LogFile.Open(w.app.LogFilePath, true);
  const std::string a = File("a.nsf"), b = File("b.nsf");
  AddListed({a, b});
  routes.options_ok = false;
  rules.Export();
  EXPECT_EQ(routes.exports, 0);
  EXPECT_TRUE(rules.Visible());

  routes.options_ok = true;
  rules.Export();
  EXPECT_EQ(rules.ExtractAll, 1);
  EXPECT_EQ(rules.DestinationFolder, "/out/");
  ASSERT_EQ(rules.RunFileList.size(), 2u);
  EXPECT_EQ(rules.RunFileList[1].NsfPath, b);
  EXPECT_EQ(rules.RunFileList[1].ServerName, "");
  EXPECT_EQ(rules.RunFileList[1].Selected, 1);
  EXPECT_EQ(rules.RunFileList[1].Destination, "/out/");
  EXPECT_FALSE(rules.Visible());

  // A second Export starts the list afresh.
  rules.PreviewClosed();
  routes.window_created = false;
  rules.Export();
  EXPECT_EQ(rules.RunFileList.size(), 2u);
  EXPECT_EQ(w.prompter.messages.back(), "Lotus notes dialog cannot be created");
  EXPECT_TRUE(rules.Visible());
  EXPECT_EQ(rules.Files().Count(), 2);
}

TEST_F(MainWindow, CloseAsksAndEndsWithTheLogPath) {
  w.prompter.answers = {false, true};
  rules.Close();
  EXPECT_TRUE(w.desktop.quits.empty());
  EXPECT_TRUE(w.prompter.messages.empty());
  rules.Close();
  EXPECT_EQ(w.prompter.questions,
            (std::vector<std::string>(2, "Do you want to Close Application ?")));
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{"Log file path: " + w.app.LogFilePath});
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  const std::string text = w.LogText();
  EXPECT_EQ(text.substr(text.size() - 28), "Application has been closed.");
}

TEST_F(MainWindow, EscapeEndsAtOnceOrAsksAndEndsWhenTheRunningTaskHasEnded) {
  rules.Escape();
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  EXPECT_TRUE(w.prompter.questions.empty());

  w.desktop.quits.clear();
  w.prompter.answers = {false, true};
  RowHook hook;
  hook.on_row = [&] {
    rules.Escape();                        // No, then Yes
    EXPECT_TRUE(w.desktop.quits.empty());  // not while the task still works
  };
  rules.SetView(&hook);
  w.chooser.files.push_back({File("1.nsf"), File("2.nsf"), File("3.nsf")});
  rules.AddFiles();
  rules.SetView(nullptr);
  EXPECT_EQ(rules.Files().Count(), 2);  // the No let the second file in
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  EXPECT_EQ(w.prompter.questions,
            std::vector<std::string>(2, "Are you sure to stop the running process?"));
}

TEST_F(MainWindow, HelpMenuOpensTheConfiguredAddressesAndTheAboutBox) {
  rules.Help();
  rules.Homepage();
  rules.About();
  EXPECT_EQ(w.desktop.opened, (std::vector<std::string>{"file:///guide.md", "file:///readme.md"}));
  EXPECT_EQ(w.desktop.about_boxes, 1);
}

}  // namespace
