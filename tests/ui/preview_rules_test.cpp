// The preview window without the window: the scan fills the check-box
// tree through the window thread, a click on a folder's label lists it
// newest first, and the commands refuse while a job runs.
#include "ui/preview_rules.h"

#include <gtest/gtest.h>

#include "tests/support/store_fixture.h"
#include "tests/ui/queued_window_thread.h"
#include "tests/ui/ui_test_support.h"
#include "ui/window_texts.h"

namespace {

using Node = engine::FolderTree::Node;

// The bracketed view name is shown as Inbox, and the backslash in the second name nests a 2024
// folder under Projects. Only memo a has a posted date.
const char* const kStore = R"json({
 "title": "Preview",
 "documents": [
  {"key": "a", "form": "Memo", "items": {"Subject": "First", "From": "CN=Ann Lee/O=Corp",
   "SendTo": ["CN=Bob Roe/O=Corp"], "PostedDate": {"datetime": "2011-03-07T09:05:00+00:00"}}},
  {"key": "b", "form": "Memo", "items": {"Subject": "Second", "From": "CN=Ann Lee/O=Corp",
   "SendTo": ["CN=Eve Poe/O=Corp"]}},
  {"key": "c", "form": "Memo", "items": {"Subject": "Third", "From": "CN=Ann Lee/O=Corp",
   "SendTo": ["CN=Bob Roe/O=Corp"]}},
  {"key": "p", "form": "Person", "items": {"FullNameInput": "Dana Eck", "LastName": "Eck"}}
 ],
 "views": [
  {"name": "($Inbox)", "folder": true, "entries": ["a", "b", "c"]},
  {"name": "Projects\\2024", "folder": true, "entries": ["p"]}
 ]
})json";

class ScriptedPreviewRoutes : public ui::PreviewRoutes {
 public:
  // Each route counts its call, and the comma operator then returns the answer set for it.
  bool AskExportOptions() override { return ++options_asked, options_ok; }
  bool StartSelectedExport() override { return ++exports, export_started; }
  void BackToMainWindow() override { ++backs; }
  bool options_ok = true, export_started = true;
  int options_asked = 0, exports = 0, backs = 0;
};

class PreviewWindow : public ::testing::Test {
 protected:
  PreviewWindow()
      : jobs(w.app), log(w.app), rules(w.app, log, {w.prompter, thread, w.desktop, routes, jobs}) {
    log.OpenRunLog();
    store = testing_support::MakeStore(w.scratch, "preview.nsf", kStore);
  }
  // The scan's worker may be waiting for the queued window thread, so the thread is pumped until
  // the job ends before Wait joins it; without the pumping, teardown could wait forever.
  ~PreviewWindow() override {
    jobs.RequestStop();
    thread.PumpUntil([&] { return !jobs.IsRunning(); });
    jobs.Wait();
  }
  void Scan() {
    rules.Open(store);
    // A hidden bar and Stop button mark the end of the scan.
    ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
  }
  Node Child(Node parent, const std::string& text) { return rules.Tree().FindChild(parent, text); }

  testing_support::WindowWorld w;
  testing_support::QueuedWindowThread thread;
  ScriptedPreviewRoutes routes;
  engine::JobRunner jobs;
  engine::RunLog log;
  ui::PreviewRules rules;
  std::string store;
};

TEST_F(PreviewWindow, TheScanFillsTheTreeAndSaysItIsDone) {
  Scan();
  engine::CXHtmlTree& tree = rules.Tree();
  const Node root = tree.GetRootItem();
  EXPECT_EQ(tree.GetItemText(root), "preview.nsf");
  EXPECT_TRUE(tree.IsExpanded(root));
  const Node inbox = Child(root, "Inbox");
  const Node projects = Child(root, "Projects");
  ASSERT_NE(inbox, 0);
  ASSERT_NE(projects, 0);
  EXPECT_NE(Child(projects, "2024"), 0);
  EXPECT_TRUE(tree.GetCheck(root));
  EXPECT_EQ(rules.Status(), "Scanning process done..");
  // The done text is both the status and a message given to the prompter, and TaskRunning is back
  // to 0.
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{"Scanning process done.."});
  EXPECT_EQ(w.app.TaskRunning, 0);
}

TEST_F(PreviewWindow, AFileThatIsNotAStoreSaysWhyItCannotBePreviewed) {
  const std::string path = w.scratch / "not-a-store.nsf";
  for (const std::string& bytes : {std::string("\x17\xe2\x01\x9c random bytes\xff", 18),
                                   std::string("a text file named like a store\n")}) {
    SCOPED_TRACE(bytes);
    testing_support::WriteFileBytes(path, bytes);
    w.prompter.messages.clear();
    // Each file fails on its own: no root is added, and exactly one message names the path and is
    // followed by a reason longer than five characters.
    rules.Open(path);
    ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
    EXPECT_EQ(rules.Tree().GetRootItem(), 0);
    ASSERT_EQ(w.prompter.messages.size(), 1u);
    const std::string prefix = path + " cannot be previewed: ";
    EXPECT_EQ(w.prompter.messages[0].rfind(prefix, 0), 0u) << w.prompter.messages[0];
    EXPECT_GT(w.prompter.messages[0].size(), prefix.size() + 5);  // the reason itself
  }
  const std::string text = w.LogText();
  // The failure is also written to the run log.
  EXPECT_NE(text.find("ERROR: Database cannot be Opened"), std::string::npos);
}

TEST_F(PreviewWindow, AStopQuestionThatTheJobsEndOvertakesIsClosedAndSaysSo) {
  testing_support::InterruptedPrompter prompter;
  int closed = 0;
  // The sixth part of the routes is the callback that closes an open question; it counts here.
  ui::PreviewRules own(w.app, log, {prompter, thread, w.desktop, routes, jobs, [&] { ++closed; }});
  own.Open(store);
  // While the question is open, the prompter pumps the scan to its end, so the Yes it gives
  // afterwards finds nothing left to stop.
  prompter.during = [&] { thread.PumpUntil([&] { return !own.BarAndStopVisible(); }); };
  own.Stop();  // a Yes that comes too late
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(prompter.questions.size(), 1u);
  EXPECT_EQ(prompter.messages.back(),
            "The run had already ended before the answer: nothing was stopped.");
  EXPECT_NE(own.Tree().GetRootItem(), 0);  // the scan went to its end
}

TEST_F(PreviewWindow, ALabelClickListsTheFolderNewestFirst) {
  Scan();
  const Node root = rules.Tree().GetRootItem();
  rules.Tree().ClickLabel(Child(root, "Inbox"));
  ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
  std::vector<std::string> subjects;
  for (const auto& row : rules.Rows()) subjects.push_back(row.Subject);
  // Rows come out in the reverse of the view's entry order: entries a, b, c give Third, Second,
  // First.
  EXPECT_EQ(subjects, (std::vector<std::string>{"Third", "Second", "First"}));
  // The time is written without zero padding: 09:05:00 becomes 9:5:0.
  EXPECT_EQ(rules.Rows().back().DateText, "3/7/2011 9:5:0");
  EXPECT_EQ(rules.Status(), "Click Export to continue the process.");
  EXPECT_EQ(rules.CurrentFolderItem(), Child(root, "Inbox"));

  // A contact shows its full name as the subject.
  rules.Tree().ClickLabel(Child(Child(root, "Projects"), "2024"));
  ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
  ASSERT_EQ(rules.Rows().size(), 1u);
  EXPECT_EQ(rules.Rows()[0].Subject, "Dana Eck");

  const std::string text = w.LogText();
  // The log ends with these four CRLF lines for the last listing, and the folder is named by its
  // leaf, 2024.
  const std::string expected =
      "Please wait while 2024 folder is scanning....\r\nProcessing Mail Data\r\n"
      "Filling in List Control\r\nClick Export to continue the process.\r\n";
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

TEST_F(PreviewWindow, StopDuringAListingKeepsTheRowsReadSoFar) {
  std::string documents, entries;
  // This builds memos m0 to m24, with subjects Mail 0 to Mail 24, all listed in a single folder
  // named Long.
  for (int i = 0; i < 25; ++i) {
    const std::string key = "m" + std::to_string(i);
    documents += std::string(i ? "," : "") + R"({"key": ")" + key +
                 R"(", "form": "Memo", "items": {"Subject": "Mail )" + std::to_string(i) + R"("}})";
    entries += std::string(i ? "," : "") + "\"" + key + "\"";
  }
  store = testing_support::MakeStore(
      w.scratch, "long.nsf",
      R"({"documents": [)" + documents +
          R"(], "views": [{"name": "Long", "folder": true, "entries": [)" + entries + "]}]}");
  Scan();
  // Stop is pressed while the listing reports entry 10: it ends after that
  // entry, and the entries read stay. The worker is held at each report
  // until the window has seen it.
  thread.hold_posting_worker = true;
  class StopAtTen : public ui::PreviewView {
   public:
    void ProgressChanged() override {
      // The window stops only once, at the first report of position 10 while the bar is shown.
      if (rules->BarPos() == 10 && rules->BarAndStopVisible() && !stopped) {
        stopped = true;
        rules->Stop();
      }
    }
    ui::PreviewRules* rules = nullptr;
    bool stopped = false;
  } stop_at_ten;
  stop_at_ten.rules = &rules;
  rules.SetView(&stop_at_ten);
  // The stop question is answered Yes.
  w.prompter.answers = {true};
  rules.Tree().ClickLabel(Child(rules.Tree().GetRootItem(), "Long"));
  ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
  // The view is detached before stop_at_ten goes out of scope.
  rules.SetView(nullptr);
  EXPECT_TRUE(stop_at_ten.stopped);
  EXPECT_EQ(w.prompter.questions,
            std::vector<std::string>{"Are you sure to stop the running process?"});
  // Entries 0 to 10 were read before the stop took effect, 11 rows in all, listed newest first, so
  // Mail 10 leads and Mail 0 is last.
  ASSERT_EQ(rules.Rows().size(), 11u);
  EXPECT_EQ(rules.Rows().front().Subject, "Mail 10");
  EXPECT_EQ(rules.Rows().back().Subject, "Mail 0");
  EXPECT_EQ(rules.Status(), "Click Export to continue the process.");
}

TEST_F(PreviewWindow, CommandsWaitForTheRunningScan) {
  // Nothing pumps the queued thread here, so the scan cannot finish while the commands below are
  // tried.
  rules.Open(store);  // the scan waits for the window thread, which the test holds
  ASSERT_TRUE(jobs.IsRunning());
  const Node before = rules.CurrentFolderItem();
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* message;
  };
  const Case cases[] = {
      {"export", [&] { rules.Export(); }, ui::kWaitForProcessMessage},
      {"back", [&] { rules.Back(); }, ui::kWaitForProcessMessage},
      {"close", [&] { rules.Close(); }, ui::kWaitForProcessMessage},
      {"folder click", [&] { rules.Send(sys::WM_TREE_LABEL_CLICKED, 4, 1); },
       ui::kStopToContinueMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.prompter.messages.clear();
    c.run();
    // Export, Back and Close answer that the process must be waited for, and a folder click
    // answers that it must be stopped first; each gives exactly one message.
    EXPECT_EQ(w.prompter.messages, std::vector<std::string>{c.message});
  }
  // None of the refused commands changed the folder, took a route or quit.
  EXPECT_EQ(rules.CurrentFolderItem(), before);
  EXPECT_EQ(routes.options_asked + routes.backs, 0);
  EXPECT_TRUE(w.desktop.quits.empty());
  // The scan is allowed to finish before teardown.
  ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
}

TEST_F(PreviewWindow, BackWaitsForAStoppedScanToEnd) {
  rules.Open(store);  // the worker waits for the window thread
  w.prompter.answers = {true};
  rules.Stop();
  // The stop is a request: the task runs until the scan's work has ended.
  EXPECT_EQ(w.app.TaskRunning, 1);
  rules.Back();
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{ui::kWaitForProcessMessage});
  EXPECT_EQ(routes.backs, 0);
  ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
  EXPECT_EQ(w.app.TaskRunning, 0);
  rules.Back();
  EXPECT_EQ(routes.backs, 1);
}

TEST_F(PreviewWindow, EscapeDuringTheScanAsksThenEndsTheApplicationWhenTheScanHasEnded) {
  w.prompter.answers = {false};
  rules.Open(store);
  // With a No the scan runs to its end and the window stays.
  rules.Escape();  // No: the scan goes on and the window stays
  ASSERT_TRUE(thread.PumpUntil([&] { return !rules.BarAndStopVisible(); }));
  EXPECT_TRUE(w.desktop.quits.empty());

  rules.Open(store);
  rules.Escape();  // Yes
  EXPECT_TRUE(w.desktop.quits.empty());
  // With a Yes the quit, with code 0, waits until the scan has ended, and each Escape asked once.
  ASSERT_TRUE(thread.PumpUntil([&] { return !w.desktop.quits.empty(); }));
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  EXPECT_EQ(w.prompter.questions,
            std::vector<std::string>(2, "Are you sure to stop the running process?"));
}

TEST_F(PreviewWindow, ExportBackAndCloseWhenIdle) {
  Scan();
  w.app.Settings.ExportAllView = 0;
  routes.export_started = false;
  // Export sets ExportAllView to 1; a route that cannot start gives the message checked below.
  rules.Export();
  EXPECT_EQ(w.app.Settings.ExportAllView, 1);
  EXPECT_EQ(w.prompter.messages.back(), "Migration dialog cannot be created");
  routes.options_ok = false;
  // When the options are refused, no export is started and the count stays at 1.
  rules.Export();
  EXPECT_EQ(routes.exports, 1);

  rules.Back();
  EXPECT_EQ(routes.backs, 1);
  w.prompter.answers = {false};
  // Close asks first: a No keeps the application, and the next Close quits with code 0.
  rules.Close();
  EXPECT_TRUE(w.desktop.quits.empty());
  rules.Close();
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
}

}  // namespace
