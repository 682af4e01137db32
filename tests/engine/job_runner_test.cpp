/*
 * Exercises JobRunner, which runs one job at a time on a worker thread and reports the end through
 * JobHost::Finished. Gate and GatedConverter hold the worker inside a document, so a test can act
 * while the job is known to be running. StoppingEvents calls RequestStop when a chosen event row
 * arrives, which lets a stop land at a set point in the run. FlagWatch and FlagConverter sample
 * app.TaskRunning at each document and each message box, to check when the run flag drops.
 */
#include "engine/job_runner.h"

#include <algorithm>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/check_box_tree.h"
#include "tests/engine/fake_converter.h"
#include "tests/support/recorders.h"
#include "tests/support/store_fixture.h"

namespace {

using testing_support::ConvertedDocument;
using testing_support::FakeConverter;
using testing_support::ScratchDir;

// Two memos in two folders, with m2 listed in both, so a single document is reached through more
// than one folder.
const char* kTwoFolders = R"json({
  "documents": [
    {"key": "m1", "form": "Memo", "items": {"Subject": "A"}},
    {"key": "m2", "form": "Memo", "items": {"Subject": "B"}}
  ],
  "views": [
    {"name": "($Inbox)", "folder": true, "entries": ["m1", "m2"]},
    {"name": "Projects", "folder": true, "entries": ["m2"]}
  ]
})json";

// A gate a converter waits at until the test opens it.
class Gate {
 public:
  // Setting open_ under the lock before notifying means an Arrive that comes later does not block
  // at all.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Marks the arrival, wakes WaitForArrival, then blocks the caller until Open; the predicate wait
  // also absorbs spurious wakeups.
  void Arrive() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // Returns once any Arrive has happened, even one that came before this call.
  void WaitForArrival() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false, arrived_ = false;
};

// Holds the worker inside its first document until the gate opens.
class GatedConverter : public FakeConverter {
 public:
  GatedConverter(std::vector<ConvertedDocument>& log, Gate& gate)
      : FakeConverter(log), gate_(gate) {}
  bool Convert(engine::DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
               const engine::OutputNamer& name_output) override {
    gate_.Arrive();
    return FakeConverter::Convert(kind, document, is_read, name_output);
  }

 private:
  Gate& gate_;
};

// An event list that asks the runner to stop when a given row arrives.
class StoppingEvents : public sys::EventSink {
 public:
  // runner is a reference to a pointer, so the test can fill it after the runner is built from
  // this sink; while it is null, rows are only recorded.
  StoppingEvents(engine::JobRunner*& runner, std::string trigger)
      : runner_(runner), trigger_(std::move(trigger)) {}
  void AddEvent(const std::string& text) override {
    rows.push_back(text);
    // rfind from position 0 is a prefix test: the stop is asked for at the first row that begins
    // with the trigger.
    if (text.rfind(trigger_, 0) == 0 && runner_) runner_->RequestStop();
  }
  std::vector<std::string> rows;

 private:
  engine::JobRunner*& runner_;
  std::string trigger_;
};

// Records the run flag at each document and at each message box.
class FlagWatch : public testing_support::ScriptedPrompter {
 public:
  explicit FlagWatch(const app::CLotusNotesApp& app) : app_(app) {}
  // The flag is read before the box is handed on, so it shows the state at the moment the box
  // appears.
  void ShowMessage(const std::string& text, const std::string& title,
                   sys::PromptIcon icon) override {
    at_boxes.push_back(app_.TaskRunning);
    ScriptedPrompter::ShowMessage(text, title, icon);
  }
  std::vector<std::int32_t> at_documents, at_boxes;

 private:
  const app::CLotusNotesApp& app_;
};

class FlagConverter : public FakeConverter {
 public:
  FlagConverter(std::vector<ConvertedDocument>& log, FlagWatch& watch,
                const app::CLotusNotesApp& app)
      : FakeConverter(log), watch_(watch), app_(app) {}
  bool Convert(engine::DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
               const engine::OutputNamer& name_output) override {
    // Records the flag on the worker thread, inside each document, before converting it.
    watch_.at_documents.push_back(app_.TaskRunning);
    return FakeConverter::Convert(kind, document, is_read, name_output);
  }

 private:
  FlagWatch& watch_;
  const app::CLotusNotesApp& app_;
};

class JobRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Logs go to the scratch folder, and both stores hold the same data, so the two databases give
    // the same work.
    app.LogFolder = dir.Path();
    std::filesystem::create_directory(dir / "out");
    first = testing_support::MakeStore(dir, "one.nsf", kTwoFolders);
    second = testing_support::MakeStore(dir, "two.nsf", kTwoFolders);
  }

  // Both databases export into the same "out/" folder made in SetUp.
  std::vector<engine::NsfFileEntry> Files() {
    return {{first, "", 1, dir / "out/"}, {second, "", 1, dir / "out/"}};
  }

  ScratchDir dir;
  app::CLotusNotesApp app;
  std::string first, second;
  std::vector<ConvertedDocument> converted;
  testing_support::ScriptedPrompter prompter;
};

TEST_F(JobRunnerTest, EveryStartIsRefusedWhileAJobRuns) {
  Gate gate;
  // The gate holds the worker inside its first document, so the job is surely still running while
  // the refusals are checked.
  engine::JobRunner runner(app, std::make_unique<GatedConverter>(converted, gate));
  std::promise<engine::JobResult> finished;
  engine::JobHost host;
  host.Prompter = &prompter;
  host.Finished = [&](const engine::JobResult& result) { finished.set_value(result); };
  ASSERT_TRUE(runner.StartExtractAll(Files(), host));
  gate.WaitForArrival();

  EXPECT_TRUE(runner.IsRunning());
  // An empty host is enough here because a refused start never uses it.
  EXPECT_FALSE(runner.StartExtractAll(Files(), {}));
  EXPECT_FALSE(runner.StartPreviewScan(first, {}));
  EXPECT_FALSE(runner.StartFolderListing(1, {}, {}));

  gate.Open();
  // The result comes back through a promise because Finished runs on the worker thread.
  const engine::JobResult result = finished.get_future().get();
  EXPECT_FALSE(result.Stopped);
  EXPECT_EQ(result.Errors, 0u);
  // Wait is called before IsRunning is checked, so the worker has fully ended and not merely
  // reported.
  runner.Wait();
  EXPECT_FALSE(runner.IsRunning());
  // Once the job has ended the next one starts.
  EXPECT_TRUE(runner.StartPreviewScan(first, {}));
  runner.Wait();
}

TEST_F(JobRunnerTest, AStopEndsTheRunWhereverItComes) {
  struct Case {
    const char* where;
    const char* trigger;         // the event row at which Stop is pressed
    size_t documents_converted;  // of the four in the first database
    bool second_database_opened;
  };
  // A stop while cataloguing converts nothing; a stop at the first email row still finishes that
  // one document; a stop at the error summary comes after all three documents of the first
  // database, and the second database is never opened.
  const Case cases[] = {
      {"while cataloguing", "Processing Folders", 0, false},
      {"inside a folder", "Processing email: ", 1, false},
      {"between databases", "Errors in current database:", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    converted.clear();
    engine::JobRunner* stopper = nullptr;
    StoppingEvents events(stopper, c.trigger);
    engine::JobRunner runner(app, std::make_unique<FakeConverter>(converted));
    // Set only after the runner exists, since the sink had to be built first to be handed to the
    // runner.
    stopper = &runner;
    engine::JobResult result;
    engine::JobHost host;
    host.Events = &events;
    host.Prompter = &prompter;
    // The result is copied on the worker thread and read only after Wait has returned.
    host.Finished = [&](const engine::JobResult& r) { result = r; };
    ASSERT_TRUE(runner.StartExtractAll(Files(), host));
    runner.Wait();

    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(converted.size(), c.documents_converted);
    const bool opened =
        std::count(events.rows.begin(), events.rows.end(), "Open Database: " + second) > 0;
    EXPECT_EQ(opened, c.second_database_opened);
    // The closing lines are written all the same.
    EXPECT_NE(std::find(events.rows.begin(), events.rows.end(), "All Database's Extracted\r\n"),
              events.rows.end());
  }
}

TEST_F(JobRunnerTest, ARunnerGoingAwayNeverWaitsForItsWorker) {
  Gate gate;
  std::promise<engine::JobResult> finished;
  {
    // The runner lives only in this block, so its destructor runs while the worker is still held
    // at the gate.
    engine::JobRunner runner(app, std::make_unique<GatedConverter>(converted, gate));
    engine::JobHost host;
    host.Prompter = &prompter;
    host.Finished = [&](const engine::JobResult& result) { finished.set_value(result); };
    ASSERT_TRUE(runner.StartExtractAll(Files(), host));
    gate.WaitForArrival();
    // The worker is held inside a document: the destructor must return
    // now, with the stop asked for.
  }
  gate.Open();
  // Finished still reaches the promise after the runner is gone, reporting a stopped run in which
  // only the held document was converted.
  const engine::JobResult result = finished.get_future().get();
  EXPECT_TRUE(result.Stopped);
  EXPECT_EQ(converted.size(), 1u);
}

TEST_F(JobRunnerTest, CountersCanBeReadWhileTheWorkerWrites) {
  // Run under ThreadSanitizer (-DPELLITRANE_TSAN=ON), this shows that a
  // window reading the totals during a run is not a data race.
  const std::string faulty = testing_support::MakeStore(dir, "faulty.nsf", R"json({
    "documents": [{"key": "x", "form": "Strange"}, {"key": "b", "form": "Memo", "fault": "open"}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["x", "b", "x", "b", "x", "b"]}]
  })json");
  engine::JobRunner runner(app, std::make_unique<FakeConverter>(converted));
  engine::JobHost host;
  host.Prompter = &prompter;
  ASSERT_TRUE(runner.StartExtractAll({{faulty, "", 1, dir / "out/"}}, host));
  std::uint64_t seen = 0;
  // Busy-reads both totals throughout the run; the largest sum seen may not exceed the final six.
  while (runner.IsRunning())
    seen = std::max<std::uint64_t>(seen, app.TotalErrors + app.TotalWarnings);
  runner.Wait();
  EXPECT_EQ(app.TotalErrors, 3u);
  EXPECT_EQ(app.TotalWarnings, 3u);
  EXPECT_LE(seen, 6u);
}

TEST_F(JobRunnerTest, ARunAfterAPreviewLeavesThePreviewOnlyViewsOut) {
  // The appointment sits in both ($Alarms) and ($Inbox); the preview scan lists ($Alarms), but the
  // export that follows writes the appointment only once, under Inbox.
  const std::string store = testing_support::MakeStore(dir, "alarms.nsf", R"json({
    "documents": [{"key": "c", "form": "Appointment", "items": {"Subject": "Meet"}}],
    "views": [{"name": "($Alarms)", "folder": true, "entries": ["c"]},
              {"name": "($Inbox)", "folder": true, "entries": ["c"]}]
  })json");
  engine::JobRunner runner(app, std::make_unique<FakeConverter>(converted));
  engine::CXHtmlTree tree;
  struct : engine::StatusLine {
    void SetStatus(const std::string&) override {}
  } status;
  engine::JobHost scan;
  scan.Tree = &tree;
  scan.Status = &status;
  ASSERT_TRUE(runner.StartPreviewScan(store, scan));
  runner.Wait();
  ASSERT_TRUE(runner.StartExtractAll({{store, "", 1, dir / "out/"}}, {}));
  runner.Wait();
  ASSERT_EQ(converted.size(), 1u);
  EXPECT_NE(converted[0].path.find("/Inbox/"), std::string::npos) << converted[0].path;
}

TEST_F(JobRunnerTest, ListingHandsTheFolderRowsOverBeforeTheEnd) {
  testing_support::RecordingTarget progress;
  // A runner built without a converter is enough for a preview scan and a folder listing.
  engine::JobRunner runner(app);
  testing_support::RecordingSink events;
  // Root handle 1 and child handles equal to ids.size() + 1 keep every node distinct and nonzero;
  // FindChild returning 0 makes the scan insert every child, and each folder id is recorded.
  struct NullTree : engine::FolderTree {
    Node InsertRoot(const std::string&, int) override { return 1; }
    Node InsertChild(Node, const std::string&, int, std::uint32_t id, bool) override {
      ids.push_back(id);
      return static_cast<Node>(ids.size() + 1);
    }
    Node FindChild(Node, const std::string&) const override { return 0; }
    void SetChecked(Node, bool) override {}
    void Expand(Node) override {}
    std::vector<std::uint32_t> ids;
  } tree;
  struct NullStatus : engine::StatusLine {
    void SetStatus(const std::string&) override {}
  } status;
  engine::JobHost scan;
  scan.Tree = &tree;
  scan.Status = &status;
  ASSERT_TRUE(runner.StartPreviewScan(first, scan));
  runner.Wait();
  ASSERT_FALSE(tree.ids.empty());

  std::vector<engine::PreviewItem> rows;
  bool rows_before_end = false;
  engine::JobHost list;
  list.Progress = &progress;
  // Finished sees whether rows were already delivered, so this checks that the row callback runs
  // before the end is reported.
  list.Finished = [&](const engine::JobResult&) { rows_before_end = !rows.empty(); };
  ASSERT_TRUE(runner.StartFolderListing(tree.ids.front(), list,
                                        [&](std::vector<engine::PreviewItem> r) { rows = r; }));
  runner.Wait();
  // The first folder listed is the Inbox, with both memos, in entry order.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows_before_end);
  EXPECT_EQ(rows[0].Subject, "A");
  EXPECT_FALSE(progress.Only(sys::WM_PREVIEW_SETRANGE).empty());
}

// The windows read the run flag: up while a job works, down by the time
// its closing box shows and when the job ends.
TEST_F(JobRunnerTest, TheRunFlagIsDownWhenAJobsClosingBoxShows) {
  // The same host serves all three jobs, so one FlagWatch sees every box and one FlagConverter
  // every document.
  FlagWatch watch(app);
  engine::JobRunner runner(app, std::make_unique<FlagConverter>(converted, watch, app));
  engine::CXHtmlTree tree;
  struct : engine::StatusLine {
    void SetStatus(const std::string&) override {}
  } status;
  engine::JobHost host;
  host.Prompter = &watch;
  host.Tree = &tree;
  host.Status = &status;
  std::int32_t at_end = -1;
  host.Finished = [&](const engine::JobResult&) { at_end = app.TaskRunning; };
  // The checked-folders job runs after the preview scan, which fills tree through host.Tree.
  const std::pair<const char*, std::function<bool()>> jobs[] = {
      {"preview scan", [&] { return runner.StartPreviewScan(first, host); }},
      {"checked folders", [&] { return runner.StartSelectedExport(tree, dir / "out/", host); }},
      {"all files", [&] { return runner.StartExtractAll(Files(), host); }},
  };
  for (const auto& [job, start] : jobs) {
    SCOPED_TRACE(job);
    watch.at_documents.clear();
    watch.at_boxes.clear();
    ASSERT_TRUE(start());
    runner.Wait();
    // Each job shows exactly one box, with the flag already down; no document sees the flag down,
    // and it is down by the time Finished runs.
    EXPECT_EQ(watch.at_boxes, std::vector<std::int32_t>{0});
    EXPECT_EQ(std::count(watch.at_documents.begin(), watch.at_documents.end(), 0), 0);
    EXPECT_EQ(at_end, 0);
  }
  // Confirms that documents were converted, so the per-document checks above tested something.
  EXPECT_FALSE(converted.empty());
}

TEST_F(JobRunnerTest, AStopLeavesTheRunFlagUpUntilTheWorkHasEnded) {
  Gate gate;
  engine::JobRunner runner(app, std::make_unique<GatedConverter>(converted, gate));
  engine::JobHost host;
  host.Prompter = &prompter;
  ASSERT_TRUE(runner.StartExtractAll(Files(), host));
  gate.WaitForArrival();
  // The stop is asked for while the worker is still held inside its document, before the gate
  // opens.
  runner.RequestStop();
  // The worker is still inside its document: a task still runs.
  EXPECT_EQ(app.TaskRunning, 1);
  gate.Open();
  runner.Wait();
  // The flag drops only once the worker has left the document and the run has ended.
  EXPECT_EQ(app.TaskRunning, 0);
}

}  // namespace
