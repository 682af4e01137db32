// What a run tells a scripting user: usage errors that say what was wrong,
// problems on standard error, a stopped run that says so and exits with
// the signal's status, and a closed pipe that does not end the run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/log_text.h"
#include "tests/support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `pellitrane` with `arguments` through the shell, capturing its two
// streams apart.
Output RunPellitrane(const ScratchDir& dir, const std::string& arguments) {
  const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
  const std::string command = std::string(PELLITRANE_BIN_DIR) + "/pellitrane " + arguments +
                              " >'" + out + "' 2>'" + err + "'";
  Output result;
  const int status = std::system(command.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testing_support::ReadFileBytes(out);
  result.err = testing_support::ReadFileBytes(err);
  return result;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

const char* kSmall = R"json({
  "documents": [{"key": "m1", "form": "Memo", "items": {"Subject": "Hello"}}],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["m1"]}]
})json";

class RunReportingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = testing_support::MakeStore(dir, "ann.nsf", kSmall);
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "logs");
  }
  std::string Convert(const std::string& extra) {
    return "convert --log-dir " + Quote(dir / "logs") + " -o " + Quote(dir / "out") + " " + extra;
  }
  // The run's log, as UTF-8.
  std::string LogText() {
    for (const auto& entry : fs::directory_iterator(dir / "logs"))
      if (entry.path().extension() == ".txt")
        return testing_support::Utf16LEToUtf8(testing_support::ReadFileBytes(entry.path()));
    return "";
  }
  ScratchDir dir;
  std::string store;
};

TEST_F(RunReportingTest, UsageErrorsSayWhatWasWrong) {
  const struct {
    const char* what;
    std::string arguments;
    const char* says;
  } cases[] = {
      {"no command", "", "Usage: pellitrane"},
      {"unknown command", "frobnicate", "unknown command \"frobnicate\""},
      {"unknown option", Convert("--frobnicate " + Quote(store)), "pellitrane convert: "},
      {"missing destination", "convert -o " + Quote(dir / "nowhere") + " " + Quote(store),
       "does not exist"},
      {"destination is a file", "convert -o " + Quote(store) + " " + Quote(store),
       "is not a folder"},
      {"unknown period", Convert("--period fortnight " + Quote(store)), "last-3-months"},
      {"unknown pattern", Convert("--smtp-pattern 9 --smtp-domain a.com " + Quote(store)),
       "7 LI.Firstname@domainname"},
      {"domain without pattern", Convert("--smtp-domain a.com " + Quote(store)),
       "--smtp-domain needs --smtp-pattern"},
      {"pattern without domain", Convert("--smtp-pattern 2 " + Quote(store)),
       "--smtp-pattern needs --smtp-domain"},
      {"unknown mapped folder", Convert("--map-folder Attic=Old " + Quote(store)),
       "Junk E-mail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Output result = RunPellitrane(dir, c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
        << result.out << result.err;
  }
}

TEST_F(RunReportingTest, ProblemsReachStandardErrorAlsoWhenQuiet) {
  const Output result = RunPellitrane(dir, Convert("-q " + Quote(store) + " " + Quote(dir / "gone.nsf")));
  EXPECT_EQ(result.status, 1);
  // The path, the error and its reason, readable on one line each.
  EXPECT_NE(result.err.find("gone.nsf ERROR: Database cannot be Opened"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("does not exist"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("Processing"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Problems report: "), std::string::npos) << result.out;
}

TEST_F(RunReportingTest, MappingIsCaseBlindAndAMappingNoDatabaseUsesIsNamed) {
  const Output result =
      RunPellitrane(dir, Convert("--map-folder inbox=Received --map-folder Journal=Diary " + Quote(store)));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Received/MboxFile.mbx"));
  EXPECT_NE(result.err.find("--map-folder Journal"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("--map-folder Inbox"), std::string::npos) << result.err;
}

TEST_F(RunReportingTest, AFilterThatKeepsNothingSaysSo) {
  const Output result = RunPellitrane(dir, Convert("--range 1990-01-01..1990-12-31 " + Quote(store)));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("Documents written: 0, filtered out by date: 1, failed: 0"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("kept no document"), std::string::npos) << result.out;
}

TEST_F(RunReportingTest, ScanLeavesNoLogUnlessAsked) {
  const std::string desktop = dir / "desktop";
  fs::create_directory(desktop);
  setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
  const Output result = RunPellitrane(dir, "scan " + Quote(store));
  unsetenv("XDG_DESKTOP_DIR");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_empty(desktop));
}

TEST_F(RunReportingTest, AClosedPipeDoesNotEndTheRun) {
  const std::string command = "bash -c \"" + std::string(PELLITRANE_BIN_DIR) +
                              "/pellitrane " + Convert(Quote(store)) +
                              " | head -c 1 >/dev/null; exit \\${PIPESTATUS[0]}\"";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_NE(LogText().find("Total Errors:\t0"), std::string::npos);
}

// A database large enough that a run is still going when it is signalled.
std::string LargeDatabase() {
  std::string documents, entries;
  for (int i = 0; i < 4000; ++i) {
    documents += std::string(i ? "," : "") + "{\"key\": \"m" + std::to_string(i) +
                 "\", \"form\": \"Memo\", \"items\": {\"Subject\": \"Mail " + std::to_string(i) +
                 "\", \"Body\": \"" + std::string(2000, 'x') + "\"}}";
    entries += std::string(i ? "," : "") + "\"m" + std::to_string(i) + "\"";
  }
  return "{\"documents\": [" + documents + "], \"views\": [" +
         "{\"name\": \"($Inbox)\", \"folder\": true, \"entries\": [" + entries + "]}," +
         "{\"name\": \"Archive\", \"folder\": true, \"entries\": [" + entries + "]}]}";
}

TEST_F(RunReportingTest, AStoppedRunSaysSoAndExitsWithTheSignal) {
  const std::string large = testing_support::MakeStore(dir, "large.nsf", LargeDatabase());
  // With two workers both databases are begun at once, and the log gets
  // the large database's lines only when it ends, so the signal comes once
  // the large database's first folder and the small database's output
  // folder have been created (a busy machine may start the second worker
  // late).
  const struct {
    int signal;
    int status;
    const char* jobs;
    const char* summary;
  } cases[] = {{SIGINT, 130, "1", "Stopped by the user: 1 of 2 databases, 1 folders not converted"},
               {SIGTERM, 143, "1", "Stopped by the user: 1 of 2 databases, 1 folders not converted"},
               {SIGINT, 130, "2", "Stopped by the user: 2 of 2 databases, "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " with -j " + c.jobs);
    fs::remove_all(dir / "logs");
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "logs");
    fs::create_directory(dir / "out");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string program = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";
      const std::string logs = dir / "logs", out = dir / "out";
      freopen("/dev/null", "w", stdout);
      execl(program.c_str(), program.c_str(), "convert", "-q", "-j", c.jobs, "--log-dir",
            logs.c_str(), "-o", out.c_str(), large.c_str(), store.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Signal once the run is writing its first folder.
    const bool one_worker = std::string(c.jobs) == "1";
    const auto writing = [&] {
      return one_worker ? LogText().find("Processing email:") != std::string::npos
                        : fs::exists(dir / "out/large.nsf/Inbox") && fs::exists(dir / "out/ann.nsf");
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, c.signal);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string log = LogText();
    EXPECT_NE(log.find(c.summary), std::string::npos)
        << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_NE(log.find("entries of this folder not converted"), std::string::npos);
    EXPECT_NE(log.find("Total Errors:\t0"), std::string::npos);
  }
}

TEST_F(RunReportingTest, ASecondSignalLeavesNoPrivateFilesBehind) {
  const std::string large = testing_support::MakeStore(dir, "large.nsf", LargeDatabase());
  const std::string temp = dir / "tmp";
  fs::create_directory(temp);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string program = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";
    const std::string logs = dir / "logs", out = dir / "out";
    setenv("TMPDIR", temp.c_str(), 1);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(program.c_str(), program.c_str(), "convert", "--log-dir", logs.c_str(), "-o",
          out.c_str(), large.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (LogText().find("Processing email:") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGHUP);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(RunReportingTest, AKilledRunLeavesNoCutFileUnderAFinalName) {
  const std::string large = testing_support::MakeStore(dir, "large.nsf", LargeDatabase());
  const std::string program = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";
  const std::string logs = dir / "logs", out = dir / "out";
  for (const bool eml : {false, true}) {
    SCOPED_TRACE(eml ? "eml" : "mbox");
    fs::remove_all(dir / "logs");
    fs::create_directory(dir / "logs");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execl(program.c_str(), program.c_str(), "convert", eml ? "--eml" : "-q", "--log-dir",
            logs.c_str(), "-o", out.c_str(), large.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (LogText().find("Processing email: Mail 20") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The folder being written is there only under its partial name.
    EXPECT_FALSE(fs::exists(dir / "out/large.nsf/Inbox/MboxFile.mbx"));
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out/large.nsf")) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name.ends_with(".partial") || name == ".pellitrane.lock")
        continue;
      // Every finished .eml is whole: it ends with its body (which may go
      // quoted-printable, in lines of 75 characters).
      EXPECT_TRUE(name.ends_with(".eml")) << name;
      EXPECT_NE(testing_support::ReadFileBytes(entry.path()).find(std::string(70, 'x')),
                std::string::npos)
          << name;
    }
  }
  // A later run finds the partial files and leaves none.
  const Output again = RunPellitrane(dir, Convert("-q " + Quote(large)));
  EXPECT_EQ(again.status, 0) << again.err;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out/large.nsf"))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".partial")) << entry.path();
  EXPECT_TRUE(fs::exists(dir / "out/large.nsf/Inbox/MboxFile.mbx"));
}

TEST_F(RunReportingTest, UnreadableItemsAreACountedErrorWhateverTheLinkOption) {
  const std::string faulty = testing_support::MakeStore(dir, "faulty.nsf", R"json({
    "documents": [
      {"key": "a", "form": "Memo", "items": {"Subject": "Fine"}},
      {"key": "b", "form": "Memo", "items": {"Subject": "Broken", "Body": "text"}, "fault": "read"},
      {"key": "c", "form": "Memo", "items": {"Subject": "Linked",
       "Body": {"richtext": [{"doclink": {"description": "see", "document": "a"}}]}}}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["a", "b", "c"]}]
  })json");
  for (const std::string option : {"", "--save-doclink"}) {
    SCOPED_TRACE(option);
    fs::remove_all(dir / "logs");
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "logs");
    fs::create_directory(dir / "out");
    const Output result = RunPellitrane(dir, Convert("-q " + option + " " + Quote(faulty)));
    EXPECT_EQ(result.status, 1);
    const std::string log = LogText();
    EXPECT_NE(log.find("Item ID:\t2302\r\nItem Type:\tMemo\r\nERROR:Document items cannot be read"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Total Errors:\t1\r\n"), std::string::npos) << log;
    // The readable mails are written; the unreadable one is no empty message.
    const std::string mbox = testing_support::ReadFileBytes(dir / "out/faulty.nsf/Inbox/MboxFile.mbx");
    EXPECT_NE(log.find("Item Name:\tFine"), std::string::npos);
    EXPECT_NE(log.find("Item Name:\tLinked"), std::string::npos);
    size_t messages = 0;
    for (size_t at = mbox.find("From "); at != std::string::npos; at = mbox.find("\nFrom ", at + 1))
      ++messages;
    EXPECT_EQ(messages, 2u);
  }
}

// A mail whose body is kept in Notes MIME part items (imported from DXL
// exported without MIME as DXL) is written with its header fields and a
// counted warning that names why it has no body, never silently.
TEST_F(RunReportingTest, ABodyThatCannotBeConvertedIsAWarning) {
  const std::string parts = testing_support::MakeStore(dir, "parts.nsf", R"json({
    "documents": [{"key": "a", "form": "Memo", "items": {"Subject": "In parts",
                   "Body": {"raw": "AAEC", "type": 25}}}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["a"]}]
  })json");
  const Output result = RunPellitrane(dir, Convert("-q " + Quote(parts)));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string log = LogText();
  EXPECT_NE(log.find("Item ID:\t2298\r\nItem Type:\tMemo\r\nWARNING:Body not converted: the body is kept in "
                     "Notes MIME part items"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Total Warnings:\t 1\r\n"), std::string::npos) << log;
  EXPECT_NE(testing_support::ReadFileBytes(dir / "out/parts.nsf/Inbox/MboxFile.mbx").find("Subject: In parts"),
            std::string::npos);
}

TEST_F(RunReportingTest, DocumentTextsCannotForgeLogLines) {
  const std::string hostile = testing_support::MakeStore(dir, "hostile.nsf", R"json({
    "documents": [
      {"key": "a", "form": "Memo", "items": {"Subject": "Hi\r\nWARNING:forged\r\nTotal Errors:\t99",
       "From": "Eve\nERROR:forged"}},
      {"key": "p", "form": "Person", "items": {"FullNameInput": "Bob\r\nTotal Warnings:\t 7"}}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["a"]},
              {"name": "My Contacts", "entries": ["p"]}]
  })json");
  const Output result = RunPellitrane(dir, Convert("-q " + Quote(hostile)));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string log = LogText();
  for (const char* forged : {"\nWARNING:forged", "\nERROR:forged", "\nTotal Errors:\t99",
                             "\nTotal Warnings:\t 7"})
    EXPECT_EQ(log.find(forged), std::string::npos) << forged;
  EXPECT_NE(log.find("Total Errors:\t0"), std::string::npos);
  EXPECT_TRUE(result.err.empty()) << result.err;
}

}  // namespace

