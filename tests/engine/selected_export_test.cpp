/*
 * Tests exporting only the ticked folders of one database. A preview scan fills a CXHtmlTree,
 * folders are ticked by name, and StartSelectedExport walks the ticked ones. FakeConverter records
 * where each document would be written. The checks cover a golden log, the progress bar, stopping,
 * non-folder levels, the finished marker and the helpers that map item texts and names.
 */
#include "engine/selected_export.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/finished_marker.h"
#include "engine/job_runner.h"
#include "tests/engine/fake_converter.h"
#include "tests/support/log_text.h"
#include "tests/support/recorders.h"
#include "tests/support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// A nested folder comes first in the tree, so the first ticked folder is
// nested while ticked folders follow in other branches.
const char* kNestedFirst = R"json({
  "documents": [
    {"key": "m1", "form": "Memo", "items": {"Subject": "One"}},
    {"key": "m2", "form": "Memo", "items": {"Subject": "Two"}}
  ],
  "views": [
    {"name": "Projects\\2024", "folder": true, "entries": ["m1"]},
    {"name": "Projects\\2023", "folder": true, "entries": ["m2"]},
    {"name": "($Inbox)", "folder": true, "entries": ["m1", "m2"]},
    {"name": "Archive", "folder": true, "entries": ["m2"]},
    {"name": "Later", "folder": true, "entries": ["m1"]}
  ]
})json";

// Swallows status updates, which the scan needs but the tests ignore.
struct QuietStatus : engine::StatusLine {
  void SetStatus(const std::string&) override {}
};

class SelectedExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.LogFolder = dir.Path();
    fs::create_directory(dir / "out");
    // Each test builds the ann.nsf store from kNestedFirst in its own scratch directory.
    store = testing_support::MakeStore(dir, "ann.nsf", kNestedFirst);
  }

  // The preview scan into `tree`, then every folder unticked and the named
  // ones ticked.
  void ScanAndTick(const std::vector<std::string>& names) {
    engine::JobHost scan;
    scan.Tree = &tree;
    scan.Status = &status;
    ASSERT_TRUE(runner.StartPreviewScan(store, scan));
    runner.Wait();
    // Unticking the root is relied on to untick every folder below it.
    tree.SetCheck(tree.GetRootItem(), false);
    for (const std::string& name : names) {
      engine::FolderTree::Node item = engine::FindFolderItem(tree, name);
      // An item of 0 means no folder of that name was found.
      ASSERT_NE(item, 0) << name;
      tree.SetCheck(item, true);
    }
  }

  void ExportChecked() {
    engine::JobHost host;
    host.Progress = &progress;
    host.Events = &events;
    host.Prompter = &prompter;
    ASSERT_TRUE(runner.StartSelectedExport(tree, dir / "out", host));
    runner.Wait();
  }

  ScratchDir dir;
  app::CLotusNotesApp app;
  std::string store;
  std::vector<testing_support::ConvertedDocument> converted;
  // The fake converter appends one entry to `converted` for each document it is asked to write.
  engine::JobRunner runner{app, std::make_unique<testing_support::FakeConverter>(converted)};
  engine::CXHtmlTree tree;
  QuietStatus status;
  testing_support::RecordingTarget progress;
  testing_support::RecordingSink events;
  testing_support::ScriptedPrompter prompter;
};

TEST_F(SelectedExportTest, LogOfTheCheckedFoldersMatchesTheGoldenFile) {
  // Inbox is mapped; Archive's directory is taken by a file.
  app.Settings.FolderMappingEnabled = 1;
  app.Settings.FolderNameMap["Inbox"] = "Received";
  fs::create_directories(dir / "out/ann.nsf");
  // A plain file named Archive blocks that folder's directory, which gives the single error
  // counted below.
  testing_support::WriteFileBytes(dir / "out/ann.nsf/Archive", "in the way");
  ScanAndTick({"Projects/2024", "Inbox", "Archive", "Later"});

  engine::RunLog log(app);
  ASSERT_TRUE(log.OpenRunLog());
  ExportChecked();
  app.LogFile.Close();

  std::string text = testing_support::MaskedLogText(app.LogFilePath, dir.Path());
  const size_t elapsed = text.find("Elapse Time: ");
  ASSERT_NE(elapsed, std::string::npos);
  // The elapsed time varies between runs, so everything up to the line's '\r' is replaced before
  // comparing.
  text.replace(elapsed, text.find('\r', elapsed) - elapsed, "Elapse Time: <elapsed>");
  const std::string expected = testing_support::ReadFileBytes(
      std::string(PELLITRANE_SOURCE_DIR) + "/tests/engine/fixtures/checked_folders.log.txt");
  EXPECT_EQ(text, expected);

  // Every ticked folder but the root once, in display order; the partial
  // parent only holds the nested folder's directory.
  std::vector<std::string> written;
  for (const auto& document : converted)
    written.push_back(fs::relative(document.path, dir / "out").string());
  // Inbox is written under its mapped name Received, once for each of its two documents. Archive
  // is missing because its directory was blocked.
  EXPECT_EQ(written, (std::vector<std::string>{
                         "ann.nsf/Projects/2024/MboxFile.mbx", "ann.nsf/Received/MboxFile.mbx",
                         "ann.nsf/Received/MboxFile.mbx", "ann.nsf/Later/MboxFile.mbx"}));
  EXPECT_FALSE(fs::exists(dir / "out/ann.nsf/Projects/MboxFile.mbx"));
  EXPECT_FALSE(fs::exists(dir / "out/ann.nsf/Projects/2023"));
  EXPECT_EQ(app.TotalErrors, 1u);

  // The folder bar counts exactly the ticked folders and reaches its end.
  const auto ranges = progress.Only(sys::WM_PROGRESS_FOLDER_SETRANGE);
  ASSERT_EQ(ranges.size(), 1u);
  // Archive is still counted, because the bar counts ticked folders, not successful ones.
  EXPECT_EQ(ranges[0].lParam, 4);
  EXPECT_EQ(progress.Only(sys::WM_PROGRESS_FOLDER_SETPOS).back().wParam, 4u);
  EXPECT_EQ(prompter.messages,
            std::vector<std::string>{"Conversion from NSF to MBOX file Completed."});
}

// With nothing ticked, only the opening and closing events appear, and the error total is reported
// once.
TEST_F(SelectedExportTest, NothingTickedWritesTheStartAndEndLinesOnly) {
  ScanAndTick({});
  ExportChecked();
  EXPECT_TRUE(converted.empty());
  EXPECT_EQ(events.rows.back(), "Conversion from NSF to MBOX file Completed!!!!");
  EXPECT_EQ(std::count(events.rows.begin(), events.rows.end(), "Total Errors:\t0"), 1);
}

TEST_F(SelectedExportTest, AStopEndsTheWalkAfterTheCurrentDocument) {
  class StoppingEvents : public sys::EventSink {
   public:
    explicit StoppingEvents(engine::JobRunner& runner) : runner_(runner) {}
    void AddEvent(const std::string& text) override {
      // rfind with position 0 is a prefix test, so the stop is asked for at the first document's
      // event.
      if (text.rfind("Processing email: ", 0) == 0) runner_.RequestStop();
    }

   private:
    engine::JobRunner& runner_;
  } stopping(runner);
  ScanAndTick({"Inbox", "Later"});
  engine::JobResult result;
  engine::JobHost host;
  host.Events = &stopping;
  host.Finished = [&](const engine::JobResult& r) { result = r; };
  ASSERT_TRUE(runner.StartSelectedExport(tree, dir / "out", host));
  runner.Wait();
  EXPECT_TRUE(result.Stopped);
  // The current document still finishes, so exactly one is written, and the next ticked folder is
  // never started.
  EXPECT_EQ(converted.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "out/ann.nsf/Later"));
}

// Projects is not a folder itself; ticking it exports its two subfolders in tree order, 2023
// first, and the bar range is 2.
TEST_F(SelectedExportTest, ALevelThatIsNoFolderOnlyHoldsItsSubfolders) {
  ScanAndTick({"Projects"});
  ExportChecked();
  std::vector<std::string> written;
  for (const auto& document : converted)
    written.push_back(fs::relative(document.path, dir / "out").string());
  EXPECT_EQ(written, (std::vector<std::string>{"ann.nsf/Projects/2023/MboxFile.mbx",
                                               "ann.nsf/Projects/2024/MboxFile.mbx"}));
  EXPECT_EQ(app.TotalErrors, 0u);
  EXPECT_EQ(progress.Only(sys::WM_PROGRESS_FOLDER_SETRANGE).at(0).lParam, 2);
}

TEST_F(SelectedExportTest, ExportingCheckedFoldersEndsTheDatabasesFinishedState) {
  fs::create_directories(dir / "out/ann.nsf");
  // The marker is written with the store's path and "0".
  ASSERT_TRUE(engine::WriteFinishedMarker(dir / "out/ann.nsf/", {store, "0"}));
  ScanAndTick({"Archive"});
  ExportChecked();
  // A partial export must not leave the database marked finished.
  EXPECT_FALSE(engine::ReadFinishedMarker(dir / "out/ann.nsf/"));
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Archive/MboxFile.mbx"));
}

// A trailing " [digits]" count is stripped, and any other bracket text stays in the name. In
// ElapsedTimeText, 25 h 2 min 3 s becomes "1:2:3", so hours wrap at 24 and fields are unpadded.
TEST(SelectedExportNames, ItemTextsAndNames) {
  const struct {
    const char* text;
    const char* folder;
  } texts[] = {
      {"Inbox [12]", "Inbox"},  {"Inbox", "Inbox"}, {"[Archive]", "[Archive]"},
      {"Old [a1]", "Old [a1]"}, {"Q [ ]", "Q [ ]"},
  };
  for (const auto& t : texts) EXPECT_EQ(engine::FolderNameOfItemText(t.text), t.folder) << t.text;

  EXPECT_EQ(engine::ElapsedTimeText(25 * 3600 + 2 * 60 + 3), "1:2:3");
  EXPECT_EQ(engine::ElapsedTimeText(59), "0:0:59");
}

// Folders are found by display name or view name, with either separator. Matching is
// case-sensitive, and an empty or missing name finds nothing.
TEST_F(SelectedExportTest, FoldersAreFoundByEitherName) {
  ScanAndTick({});
  const struct {
    const char* name;
    const char* text;  // of the item found; "" for none
  } cases[] = {
      {"Inbox", "Inbox"},
      {"($Inbox)", "Inbox"},
      {"Projects/2024", "2024"},
      {"Projects\\2024", "2024"},
      {"Projects", "Projects"},
      {"Projects/2025", ""},
      {"inbox", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    engine::FolderTree::Node item = engine::FindFolderItem(tree, c.name);
    EXPECT_EQ(item ? tree.GetItemText(item) : "", c.text) << c.name;
  }
  // Names list in tree order, with a parent before its children.
  EXPECT_EQ(engine::FolderItemNames(tree),
            (std::vector<std::string>{"Projects", "Projects/2023", "Projects/2024", "Inbox",
                                      "Archive", "Later"}));
}

}  // namespace
