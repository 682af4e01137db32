// Several databases converted at once: the files, the run log, the problems
// report and the totals are those of a run that converts them one after
// another, and a stop ends every worker.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/job_runner.h"
#include "tests/support/log_text.h"
#include "tests/support/recorders.h"
#include "tests/support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

// A mail database of `mails` memos (every fourth with an attachment, so
// its message has a MIME boundary) in the Inbox and Sent folders and the
// ($All) view, with an appointment, a contact, a phone message (a message
// with a warning), a document of an unknown form without a subject or body
// (an error) and one that cannot be opened (a warning).
std::string MailDatabase(const std::string& title, int mails) {
  std::string documents, inbox, sent, all;
  for (int i = 0; i < mails; ++i) {
    const std::string key = "m" + std::to_string(i);
    documents += R"j({"key": ")j" + key + R"j(", "form": "Memo", "items": {"Subject": ")j" + title +
                 " mail " + std::to_string(i) +
                 R"j(", "From": "CN=Ann Lee/O=Corp", "SendTo": ["CN=Bob Roe/O=Corp"],
                 "PostedDate": {"datetime": "2011-03-07T09:05:00+01:00"},
                 "Body": {"richtext": ["Hello ", {"par": ["line ", {"text": "bold", "bold": true}]}]}})j";
    if (i % 4 == 0) documents += R"j(, "attachments": [{"name": "a.txt", "base64": "aGVsbG8K"}])j";
    documents += "},\n";
    (i % 2 == 0 ? inbox : sent) += "\"" + key + "\", ";
    all += "\"" + key + "\", ";
  }
  documents += R"j({"key": "c1", "form": "Appointment", "items": {"Subject": "Meet"}},
    {"key": "p1", "form": "Person", "items": {"FirstName": "Ann", "LastName": "Lee"}},
    {"key": "o1", "form": "Phone Message", "items": {"Subject": ")j" +
               title + R"j( called",
     "Caller": "Bob Roe", "PhoneNumber": "+41 44 123 45 67"}},
    {"key": "x1", "form": "Strange"},
    {"key": "bad", "form": "Memo", "fault": "open"})j";
  return R"j({"title": ")j" + title + R"j(", "documents": [)j" + documents + R"j(],
    "views": [
      {"name": "($Inbox)", "folder": true, "entries": [)j" +
         inbox + R"j("o1", "x1", "bad"]},
      {"name": "($Sent)", "entries": [)j" +
         sent + R"j("c1", "p1"]},
      {"name": "($All)", "entries": [)j" +
         all + R"j("c1"]}
    ]})j";
}
// The folders each database above has.
constexpr size_t kFoldersPerDatabase = 3;

// Every file below `root` with its bytes, MIME boundaries masked.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
  static const std::regex boundary("__=_Part_Boundary_[0-9]{3}_[0-9]{6}\\.[0-9]{6}");
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] =
          std::regex_replace(ReadFileBytes(entry.path().string()), boundary, "<boundary>");
  return files;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What one run left behind and counted.
struct RunResult {
  std::map<std::string, std::string> Files;
  std::string Log;
  std::string Problems;
  std::vector<std::string> Events;
  std::uint64_t Warnings = 0, Errors = 0, Written = 0, Failed = 0;
  engine::JobResult Job;
};

// Converts `stores` into a folder of its own with `workers` workers, with
// its own run log.
RunResult Convert(const std::vector<std::string>& stores, unsigned workers,
                  sys::MessageTarget* progress = nullptr,
                  std::function<void(engine::JobRunner&)> started = {}) {
  ScratchDir dir;
  app::CLotusNotesApp app;
  app.LogFolder = dir.Path();
  fs::create_directory(dir / "out");
  engine::RunLog log(app);
  EXPECT_TRUE(log.OpenRunLog());
  std::vector<engine::NsfFileEntry> files;
  for (const std::string& store : stores) files.push_back({store, "", 1, dir / "out/"});
  testing_support::RecordingSink events;
  testing_support::ScriptedPrompter prompter;
  RunResult result;
  engine::JobHost host;
  host.Progress = progress;
  host.Events = &events;
  host.Prompter = &prompter;
  host.Finished = [&result](const engine::JobResult& job) { result.Job = job; };
  engine::JobRunner runner(app);
  if (started) started(runner);
  EXPECT_TRUE(runner.StartExtractAll(files, std::move(host), workers));
  runner.Wait();
  const std::string problems_path = app.Problems.Path();
  EXPECT_TRUE(log.Close());
  result.Files = FilesBelow(dir / "out");
  result.Log = testing_support::MaskedLogText(app.LogFilePath, dir.Path());
  result.Problems = Replaced(ReadFileBytes(problems_path), dir.Path(), "<dir>/");
  for (const std::string& row : events.rows)
    result.Events.push_back(Replaced(row, dir.Path(), "<dir>/"));
  result.Warnings = app.TotalWarnings;
  result.Errors = app.TotalErrors;
  result.Written = app.DocumentsWritten;
  result.Failed = app.DocumentsFailed;
  return result;
}

// How often `text` occurs in `log`.
size_t Count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

class ParallelRun : public ::testing::Test {
 protected:
  ScratchDir stores;
};

TEST_F(ParallelRun, WorkersLeaveTheFilesLogAndTotalsOfAConversionOneAfterAnother) {
  fs::create_directories(stores / "a");
  fs::create_directories(stores / "b");
  // Two databases of one file name, one named twice, one missing, and
  // databases of different sizes, so that later ones finish first.
  const std::vector<std::string> list = {
      testing_support::MakeStore(stores, "a/mail.nsf", MailDatabase("Ann", 40)),
      testing_support::MakeStore(stores, "b/mail.nsf", MailDatabase("Bob", 6)),
      testing_support::MakeStore(stores, "c.nsf", MailDatabase("Cid", 3)),
      stores / "missing.nsf",
      stores / "a/../a/mail.nsf",
      testing_support::MakeStore(stores, "d.nsf", MailDatabase("Dee", 12)),
  };
  const RunResult one = Convert(list, 1);
  ASSERT_EQ(Count(one.Log, "Dumping Folder :"), 4 * kFoldersPerDatabase);
  ASSERT_TRUE(one.Files.count("mail (2).nsf/Inbox/MboxFile.mbx"));
  ASSERT_NE(one.Log.find("converted once"), std::string::npos);
  ASSERT_NE(one.Files.at("mail.nsf/Inbox/MboxFile.mbx").find("<boundary>"), std::string::npos);
  ASSERT_NE(one.Files.at("mail.nsf/Inbox/MboxFile.mbx").find("Subject: Ann called"),
            std::string::npos);
  ASSERT_NE(
      one.Problems.find("Phone Message,Ann called,WARNING:Form Phone Message is not a mail form"),
      std::string::npos)
      << one.Problems;

  for (unsigned workers : {2u, 3u, 8u}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    const RunResult many = Convert(list, workers);
    EXPECT_EQ(many.Log, one.Log);
    EXPECT_EQ(many.Problems, one.Problems);
    EXPECT_EQ(many.Events, one.Events);
    EXPECT_EQ(many.Warnings, one.Warnings);
    EXPECT_EQ(many.Errors, one.Errors);
    EXPECT_EQ(many.Written, one.Written);
    EXPECT_EQ(many.Failed, one.Failed);
    EXPECT_FALSE(many.Job.Stopped);
    ASSERT_EQ(many.Files.size(), one.Files.size());
    for (const auto& [name, bytes] : one.Files) {
      ASSERT_TRUE(many.Files.count(name)) << name;
      EXPECT_EQ(many.Files.at(name), bytes) << name;
    }
  }
}

// Asks for a stop, as Ctrl-C does, when the leading database's item bar
// first passes `at`.
class StopAtItem : public testing_support::RecordingTarget {
 public:
  explicit StopAtItem(std::uintptr_t at) : at_(at) {}
  engine::JobRunner* Runner = nullptr;
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    RecordingTarget::Send(message, wParam, lParam);
    if (message == sys::WM_PROGRESS_ITEM_SETPOS && wParam >= at_ && !asked_) {
      asked_ = true;
      Runner->RequestStop();
    }
  }

 private:
  std::uintptr_t at_;
  bool asked_ = false;
};

TEST_F(ParallelRun, AStopEndsEveryWorkerAfterItsDocumentAndTheSummaryCountsWhatWasLeft) {
  std::vector<std::string> list;
  for (const char* name : {"one.nsf", "two.nsf", "three.nsf", "four.nsf"})
    list.push_back(testing_support::MakeStore(stores, name, MailDatabase(name, 80)));
  StopAtItem progress(20);
  const RunResult run = Convert(
      list, 2, &progress, [&progress](engine::JobRunner& runner) { progress.Runner = &runner; });

  EXPECT_TRUE(run.Job.Stopped);
  // The databases begun, each as one block in list order; none after them.
  std::vector<size_t> starts;
  for (const std::string& store : list)
    if (size_t at = run.Log.find("Processing NSF File: " + store); at != std::string::npos)
      starts.push_back(at);
  ASSERT_GE(starts.size(), 1u);
  ASSERT_LT(starts.size(), list.size());
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
  const size_t summary =
      run.Log.find("Stopped by the user: " + std::to_string(starts.size()) + " of 4 databases, ");
  ASSERT_NE(summary, std::string::npos) << run.Log;
  starts.push_back(summary);
  size_t folders_left = 0, stopped_inside = 0;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const std::string block = run.Log.substr(starts[i], starts[i + 1] - starts[i]);
    const std::string folder = fs::path(list[i]).filename().string() + "/";
    // Only this database's folders, and its closing lines.
    EXPECT_EQ(Count(block, "Dumping Folder :"), Count(block, folder)) << block;
    EXPECT_EQ(Count(block, "Database Extracted Successfully"), 1u);
    folders_left += kFoldersPerDatabase - Count(block, "Dumping Folder :");
    // A worker stops after a whole document, or between two folders (also
    // before its first one); a database left unfinished is never marked
    // finished.
    const size_t inside = Count(block, " entries of this folder not converted");
    stopped_inside += inside;
    if (inside > 0 || Count(block, "Dumping Folder :") < kFoldersPerDatabase) {
      EXPECT_EQ(Count(block, "Finished-marker written"), 0u) << block;
    }
  }
  EXPECT_GE(stopped_inside, 1u);
  EXPECT_NE(run.Log.find(std::to_string(folders_left) + " folders not converted", summary),
            std::string::npos)
      << run.Log.substr(summary);
  EXPECT_EQ(run.Log.find("Processing NSF File: " + list.back()), std::string::npos);
  // No worker's count was lost: one per warning and error line.
  EXPECT_EQ(run.Warnings, Count(run.Log, "WARNING:"));
  EXPECT_EQ(run.Errors, Count(run.Log, "ERROR:"));
  EXPECT_NE(run.Log.find("Total Warnings:"), std::string::npos);
}

}  // namespace
