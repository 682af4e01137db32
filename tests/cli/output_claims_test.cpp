// Runs that collide, overlap or were cut short by the machine never pass
// for converted ones, nor lose another database's output: the program run
// as a user runs it.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command; its exit status, -1 when it did not exit.
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program() { return std::string(PELLITRANE_BIN_DIR) + "/pellitrane "; }

const char* kThreeMails = R"json({
  "documents": [
    {"key": "m1", "form": "Memo", "items": {"Subject": "One"}},
    {"key": "m2", "form": "Memo", "items": {"Subject": "Two"}},
    {"key": "m3", "form": "Memo", "items": {"Subject": "Three"}}
  ],
  "views": [
    {"name": "($Inbox)", "folder": true, "entries": ["m1", "m2"]},
    {"name": "Projects", "folder": true, "entries": ["m3"]}
  ]
})json";

const char* kOneMail = R"json({
  "documents": [{"key": "m1", "form": "Memo", "items": {"Subject": "Other"}}],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["m1"]}]
})json";

class OutputClaimsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "logs");
  }
  std::string Convert(const std::string& extra) {
    return Program() + "convert -q --log-dir " + Quote(dir / "logs") + " -o " + Quote(dir / "out") +
           " " + extra + " >>" + Quote(dir / "output.txt") + " 2>&1";
  }
  std::string Report() {
    const std::string file = dir / "report.txt";
    RunShell(Program() + "report " + Quote(dir / "logs") + " >" + Quote(file) + " 2>&1");
    return ReadFileBytes(file);
  }
  // The folders below out/ whose name begins with `stem`.
  std::set<std::string> Folders(const std::string& stem) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
      if (entry.path().filename().string().rfind(stem, 0) == 0)
        names.insert(entry.path().filename().string());
    return names;
  }
  ScratchDir dir;
};

// Two shares of a list, each with its own mail.nsf, into one destination:
// the second takes "mail (2).nsf" and the first's mails stay.
TEST_F(OutputClaimsTest, TwoSharesWithDifferentDatabasesOfOneNameKeepBothOutputs) {
  fs::create_directories(dir / "share1");
  fs::create_directories(dir / "share2");
  const std::string first = testing_support::MakeStore(dir, "share1/mail.nsf", kThreeMails);
  const std::string second = testing_support::MakeStore(dir, "share2/mail.nsf", kOneMail);
  ASSERT_EQ(RunShell(Convert(Quote(first))), 0) << ReadFileBytes(dir / "output.txt");
  const std::string inbox = ReadFileBytes(dir / "out/mail.nsf/Inbox/MboxFile.mbx");
  ASSERT_NE(inbox.find("Subject: Two"), std::string::npos);
  ASSERT_EQ(RunShell(Convert(Quote(second))), 0) << ReadFileBytes(dir / "output.txt");
  EXPECT_EQ(ReadFileBytes(dir / "out/mail.nsf/Inbox/MboxFile.mbx"), inbox);
  EXPECT_NE(ReadFileBytes(dir / "out/mail (2).nsf/Inbox/MboxFile.mbx").find("Subject: Other"),
            std::string::npos);
  // And again, with --resume: each finds its own folder finished.
  ASSERT_EQ(RunShell(Convert("--resume " + Quote(second) + " " + Quote(first))), 0);
  EXPECT_EQ(Folders("mail"), (std::set<std::string>{"mail.nsf", "mail (2).nsf"}));
  EXPECT_NE(Report().find("databases: 2 converted, 0 not finished, 2 skipped"), std::string::npos)
      << Report();
}

// Three runs of one database at once: each run's output is whole, in a
// folder no other run wrote at the same time.
TEST_F(OutputClaimsTest, ThreeConcurrentRunsEachLeaveAWholeOutput) {
  const std::string store = testing_support::MakeStore(dir, "mail.nsf", kThreeMails);
  const std::string one = Convert(Quote(store));
  ASSERT_EQ(RunShell("(" + one + ") & (" + one + ") & (" + one + ") & wait"), 0);
  const std::set<std::string> folders = Folders("mail");
  ASSERT_GE(folders.size(), 1u);
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string path = dir / ("out/" + folder + "/");
    const std::string marker = ReadFileBytes(path + ".pellitrane-finished");
    ASSERT_NE(marker.find("Output: "), std::string::npos) << marker;
    const std::string inbox = ReadFileBytes(path + "Inbox/MboxFile.mbx");
    EXPECT_NE(inbox.find("Subject: One"), std::string::npos);
    EXPECT_NE(inbox.find("Subject: Two"), std::string::npos);
    EXPECT_EQ(inbox.find(std::string(1, '\0')), std::string::npos);
    EXPECT_NE(marker.find("Output: " + std::to_string(inbox.size()) + " Inbox/MboxFile.mbx\n"),
              std::string::npos);
  }
  const std::string log = ReadFileBytes(dir / "output.txt");
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// A lock file that is a directory or a dangling link: the database is
// refused, exit 1, a row of the problems report, and not converted.
TEST_F(OutputClaimsTest, AFolderWhoseLockCannotBeTakenIsRefused) {
  const std::string store = testing_support::MakeStore(dir, "mail.nsf", kThreeMails);
  const struct {
    const char* name;
    bool directory;
  } cases[] = {{"directory", true}, {"dangling link", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "out");
    fs::remove_all(dir / "logs");
    fs::create_directories(dir / "out/mail.nsf");
    fs::create_directory(dir / "logs");
    const std::string lock = dir / "out/mail.nsf/.pellitrane.lock";
    if (c.directory)
      fs::create_directory(lock);
    else
      fs::create_symlink(dir / "nowhere", lock);
    WriteFileBytes(dir / "output.txt", "");
    EXPECT_EQ(RunShell(Convert(Quote(store))), 1);
    EXPECT_NE(ReadFileBytes(dir / "output.txt")
                  .find("the lock " + lock + " cannot be taken (" +
                        (c.directory ? "is a directory" : "is a symbolic link") + ")"),
              std::string::npos)
        << ReadFileBytes(dir / "output.txt");
    EXPECT_FALSE(fs::exists(dir / "out/mail.nsf/Inbox"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(fs::exists(dir / "out/mail (2).nsf"));
    const std::string report = Report();
    EXPECT_NE(report.find("0 converted, 1 not finished"), std::string::npos) << report;
    EXPECT_NE(report.find("problem rows: 1"), std::string::npos) << report;
  }
}

// The machine stopped after the marker but before the outputs reached the
// disk: --resume sees an output gone or cut and converts the database again.
TEST_F(OutputClaimsTest, ResumeConvertsAgainWhatTheMarkerCannotVouchFor) {
  const std::string store = testing_support::MakeStore(dir, "mail.nsf", kThreeMails);
  ASSERT_EQ(RunShell(Convert(Quote(store))), 0);
  const std::string mbox = dir / "out/mail.nsf/Projects/MboxFile.mbx";
  const std::string whole = ReadFileBytes(mbox);
  fs::resize_file(mbox, whole.size() / 2);
  ASSERT_EQ(RunShell(Convert("--resume " + Quote(store))), 0);
  EXPECT_NE(ReadFileBytes(dir / "output.txt").find("0 databases skipped"), std::string::npos);
  EXPECT_EQ(fs::file_size(mbox), whole.size());
  ASSERT_EQ(RunShell(Convert("--resume " + Quote(store))), 0);
  EXPECT_NE(ReadFileBytes(dir / "output.txt").find("1 database skipped"), std::string::npos);
}

}  // namespace
