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
#include <nlohmann/json.hpp>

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
  const std::string command = std::string(PELLITRANE_BIN_DIR) + "/pellitrane " + arguments + " >'" +
                              out + "' 2>'" + err + "'";
  Output result;
  const int status = std::system(command.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testing_support::ReadFileBytes(out);
  result.err = testing_support::ReadFileBytes(err);
  return result;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Whether one of the lines of `text` begins with `start`.
bool HasLine(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

// How often `part` stands in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The last line a program printed, without its line end.
std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const size_t start = trimmed.find_last_of('\n');
  return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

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
  // The path of the run's problems report.
  std::string ProblemsPath() {
    for (const auto& entry : fs::directory_iterator(dir / "logs"))
      if (entry.path().extension() == ".csv") return entry.path();
    return "";
  }
  // The run's problems report.
  std::string ProblemsText() {
    for (const auto& entry : fs::directory_iterator(dir / "logs"))
      if (entry.path().extension() == ".csv") return testing_support::ReadFileBytes(entry.path());
    return "";
  }
  // Empty log and output folders for the next run.
  void ClearOutput() {
    for (const char* folder : {"logs", "out"}) {
      fs::remove_all(dir / folder);
      fs::create_directory(dir / folder);
    }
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
      {"destination under a file", "convert -o " + Quote(store + "/out") + " " + Quote(store),
       "cannot be created: Not a directory"},
      {"destination is a file", "convert -o " + Quote(store) + " " + Quote(store),
       "is not a folder"},
      {"unknown period", Convert("--period fortnight " + Quote(store)), "last-3-months"},
      {"unknown pattern", Convert("--smtp-pattern 9 --smtp-domain a.com " + Quote(store)),
       "7 LI.Firstname@domainname"},
      {"domain without pattern", Convert("--smtp-domain a.com " + Quote(store)),
       "--smtp-domain needs --smtp-pattern"},
      {"pattern without domain", Convert("--smtp-pattern 2 " + Quote(store)),
       "--smtp-pattern needs --smtp-domain"},
      {"unknown mapped folder", Convert("--map-folder Attic=Old " + Quote(store)), "Junk E-mail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Output result = RunPellitrane(dir, c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
        << result.out << result.err;
  }
}

// Missing folders are made as mkdir -p makes them; what cannot be made or
// written refuses the run before anything is converted, with the system's
// reason.
TEST_F(RunReportingTest, MissingFoldersAreMadeAndRefusalsGiveTheReason) {
  const struct {
    const char* what;
    std::string output;
    std::string log_dir;
    int status;
    std::string says;  // on standard error, for a refusal
  } cases[] = {
      {"missing destination", dir / "new", dir / "logs", 0, ""},
      {"missing nested destination", dir / "a/b/c", dir / "logs", 0, ""},
      {"missing nested log folder", dir / "out", dir / "new-logs/run", 0, ""},
      {"destination under a file", store + "/out", dir / "logs", 2,
       "the destination folder " + store + "/out cannot be created: Not a directory."},
      {"log folder under a file", dir / "out", store + "/logs", 2,
       "the log folder " + store + "/logs cannot be created: Not a directory."},
      // No file can be made there, also by the superuser.
      {"unwritable log folder", dir / "out", "/proc/self", 2,
       "the run log cannot be created at /proc/self/Pellitrane_log_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Output result = RunPellitrane(dir, "convert -q --log-dir " + Quote(c.log_dir) + " -o " +
                                                 Quote(c.output) + " " + Quote(store));
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(fs::exists(fs::path(c.output) / "ann.nsf/Inbox/MboxFile.mbx"), c.status == 0);
    if (c.status == 0) {
      EXPECT_FALSE(fs::is_empty(c.log_dir));
      EXPECT_EQ(LastLine(result.out), "Conversion completed.");
    }
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
  }
}

// With the destination beside the store, the database's folder would be
// the store itself: it takes the next free name.
TEST_F(RunReportingTest, AFolderNamedLikeTheStoreTakesTheNextName) {
  const Output result = RunPellitrane(dir, "convert -q --log-dir " + Quote(dir / "logs") + " -o " +
                                               Quote(dir.Path()) + " " + Quote(store));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(dir / "ann (2).nsf/Inbox/MboxFile.mbx"));
  EXPECT_TRUE(fs::is_regular_file(store));
  EXPECT_NE(LogText().find(store + "/ is a file, not a folder; this database goes to " +
                           (dir / "ann (2).nsf/")),
            std::string::npos)
      << LogText();
}

// The closing message is printed once, and the last line says what the run
// came to.
TEST_F(RunReportingTest, TheFinalLineSaysWhatHappened) {
  const std::string gone = dir / "gone.nsf";
  const struct {
    const char* what;
    std::string files;
    int status;
    const char* final_line;
  } cases[] = {
      {"completed", Quote(store), 0, "Conversion completed."},
      {"with errors", Quote(store) + " " + Quote(gone), 1,
       "Conversion completed with 1 error; the problems report lists them."},
      {"nothing converted", Quote(gone), 1,
       "Conversion failed: nothing could be converted (1 error;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Output result = RunPellitrane(dir, Convert(c.files));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(LastLine(result.out).rfind(c.final_line, 0), 0u) << result.out;
    const std::string completed = "Conversion from NSF to MBOX file Completed.";
    const size_t first = result.out.find(completed);
    EXPECT_NE(first, std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(completed, first + 1), std::string::npos) << result.out;
    ClearOutput();
  }
}

TEST_F(RunReportingTest, ProblemsReachStandardErrorAlsoWhenQuiet) {
  const std::string faulty = testing_support::MakeStore(dir, "faulty.nsf", R"json({
    "documents": [{"key": "b", "form": "Memo", "items": {"Subject": "Broken", "Body": "text"},
                   "fault": "read"}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["b"]}]
  })json");
  for (const char* verbosity : {"-q", "", "-v"}) {
    SCOPED_TRACE(verbosity);
    const Output result = RunPellitrane(
        dir, Convert(std::string(verbosity) + " " + Quote(faulty) + " " + Quote(dir / "gone.nsf")));
    EXPECT_EQ(result.status, 1);
    // Each problem one line naming its database, folder and document, with
    // what to do next.
    const std::string report = ProblemsPath();
    EXPECT_TRUE(HasLine(result.err,
                        "faulty.nsf: Inbox: document with note ID 2298: error: Document "
                        "items cannot be read: "))
        << result.err;
    EXPECT_NE(result.err.find("; the problems report " + report + " lists the document\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(HasLine(result.err, "gone.nsf: error: Database cannot be Opened")) << result.err;
    EXPECT_NE(result.err.find("does not exist; check the path"), std::string::npos) << result.err;
    // Standard error is no terminal: plain lines, never a carriage return.
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Database 1 of 2: " + faulty + "\n") != std::string::npos,
              std::string(verbosity) != "-q")
        << result.err;
    EXPECT_EQ(result.err.find("faulty.nsf: Inbox: 1 documents\n") != std::string::npos,
              std::string(verbosity) != "-q")
        << result.err;
    EXPECT_EQ(result.err.find("Database 2 of 2: " + (dir / "gone.nsf") + "\n") != std::string::npos,
              std::string(verbosity) != "-q")
        << result.err;
    // Every event, one line per document, only when asked for.
    EXPECT_EQ(result.out.find("Dumping Folder :") != std::string::npos,
              std::string(verbosity) == "-v")
        << result.out;
    EXPECT_NE(result.out.find("Problems report: "), std::string::npos) << result.out;
    ClearOutput();
  }
}

// A destination that fills up stops the run at once: one line that says
// so, exit status 1, no finished-marker, and no error for each document
// after it; --resume then converts the database again.
TEST_F(RunReportingTest, AFullDiskStopsTheRunWithOneLine) {
  const fs::path full = dir / "full";
  fs::create_directory(full);
  if (::geteuid() != 0 ||
      std::system(("mount -t tmpfs -o size=1m tmpfs " + Quote(full) + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  std::string documents, entries;
  for (int i = 0; i < 12; ++i) {
    const std::string key = "m" + std::to_string(i);
    documents += std::string(i ? "," : "") + R"({"key": ")" + key +
                 R"(", "form": "Memo", "items": {"Subject": "Big )" + std::to_string(i) +
                 R"(", "Body": ")" + std::string(200000, 'a' + i % 26) + R"("}})";
    entries += std::string(i ? "," : "") + "\"" + key + "\"";
  }
  const std::string big = testing_support::MakeStore(
      dir, "big.nsf",
      R"json({"documents": [)json" + documents +
          R"json(], "views": [{"name": "($Inbox)", "folder": true, "entries": [)json" + entries +
          "]}]}");
  const std::string run = "convert -j 1 --log-dir " + Quote(dir / "logs") + " -o " +
                          Quote(full / "out") + " " + Quote(big) + " " + Quote(store);
  const Output result = RunPellitrane(dir, run);
  EXPECT_EQ(result.status, 1) << result.err;
  const std::string stop_line =
      "No space left on device while writing " + (full / "out/big.nsf/").string();
  const size_t at = result.err.find(stop_line);
  EXPECT_NE(at, std::string::npos) << result.err;
  EXPECT_NE(result.err.find("; the run was stopped. Free space and run again with --resume.\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("No space left", at + 1), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("error: "), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(full / "out/big.nsf/.pellitrane-finished"));
  EXPECT_FALSE(fs::exists(full / "out/ann.nsf"));
  EXPECT_NE(LogText().find("Stopped, no space left on device: 1 of 2 databases"),
            std::string::npos);
  EXPECT_NE(
      LastLine(result.out).find("Conversion stopped after 1 of 2 databases; not begun: " + store),
      std::string::npos)
      << result.out;
  EXPECT_EQ(std::system(("umount " + Quote(full)).c_str()), 0);
}

TEST_F(RunReportingTest, MappingIsCaseBlindAndAMappingNoDatabaseUsesIsNamed) {
  const Output result = RunPellitrane(
      dir, Convert("--map-folder inbox=Received --map-folder Journal=Diary " + Quote(store)));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(dir / "out/ann.nsf/Received/MboxFile.mbx"));
  EXPECT_NE(result.err.find("--map-folder Journal"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("--map-folder Inbox"), std::string::npos) << result.err;
}

TEST_F(RunReportingTest, AFilterThatKeepsNothingSaysSo) {
  const Output result =
      RunPellitrane(dir, Convert("--range 1990-01-01..1990-12-31 " + Quote(store)));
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
  const std::string command = "bash -c \"" + std::string(PELLITRANE_BIN_DIR) + "/pellitrane " +
                              Convert(Quote(store)) +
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
    std::string final_line;
  } cases[] = {{SIGINT, 130, "1", "Stopped by the user: 1 of 2 databases, 1 folders not converted",
                "Conversion stopped after 1 of 2 databases; not begun: " + store + ";"},
               {SIGTERM, 143, "1", "Stopped by the user: 1 of 2 databases, 1 folders not converted",
                "Conversion stopped after 1 of 2 databases; not begun: " + store + ";"},
               {SIGINT, 130, "2", "Stopped by the user: 2 of 2 databases, ",
                "Conversion stopped after 2 of 2 databases;"}};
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
      const std::string logs = dir / "logs", out = dir / "out", printed = dir / "stdout.txt";
      if (!freopen(printed.c_str(), "w", stdout)) _exit(127);
      execl(program.c_str(), program.c_str(), "convert", "-q", "-j", c.jobs, "--log-dir",
            logs.c_str(), "-o", out.c_str(), large.c_str(), store.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Signal once the run is writing its first folder.
    const bool one_worker = std::string(c.jobs) == "1";
    const auto writing = [&] {
      return one_worker
                 ? LogText().find("Processing email:") != std::string::npos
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
    const std::string last_line = LastLine(testing_support::ReadFileBytes(dir / "stdout.txt"));
    EXPECT_EQ(last_line.rfind(c.final_line, 0), 0u) << last_line;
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
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    execl(program.c_str(), program.c_str(), "convert", "--log-dir", logs.c_str(), "-o", out.c_str(),
          large.c_str(), static_cast<char*>(nullptr));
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
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      if (!freopen("/dev/null", "w", stderr)) _exit(127);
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
      if (!entry.is_regular_file() || name.ends_with(".partial") || name == ".pellitrane.lock" ||
          name == ".pellitrane-owner")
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

// In the Thunderbird tree a folder's file takes the folder's name and the
// directory of its other files steps aside, under a name here one too long
// for the file system. The folder cannot be completed, and its error line
// names the folder's file, not an MboxFile.mbx it never had.
TEST_F(RunReportingTest, AThunderbirdFolderFileThatCannotBeCompletedIsNamedInItsErrorLine) {
  const std::string name(251, 'x');
  const std::string long_store = testing_support::MakeStore(dir, "long.nsf", R"json({
    "documents": [{"key": "m1", "form": "Memo", "items": {"Subject": "Hello"}},
                  {"key": "c1", "form": "Person", "items": {"FirstName": "Ann", "LastName": "Lee"}}],
    "views": [{"name": ")json" + name + R"json(", "folder": true, "entries": ["m1", "c1"]}]
  })json");
  const Output result = RunPellitrane(dir, Convert("-q --tree thunderbird " + Quote(long_store)));
  EXPECT_EQ(result.status, 1) << result.err;
  const std::string log = LogText();
  EXPECT_NE(log.find("ERROR:MBOX file could not be completed: " + (dir / "out/long.nsf/") + name +
                     "\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("MboxFile.mbx"), std::string::npos) << log;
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
    const std::string mbox =
        testing_support::ReadFileBytes(dir / "out/faulty.nsf/Inbox/MboxFile.mbx");
    EXPECT_NE(log.find("Item Name:\tFine"), std::string::npos);
    EXPECT_NE(log.find("Item Name:\tLinked"), std::string::npos);
    size_t messages = 0;
    for (size_t at = mbox.find("From "); at != std::string::npos; at = mbox.find("\nFrom ", at + 1))
      ++messages;
    EXPECT_EQ(messages, 2u);
  }
}

// A calendar entry, contact or group whose items cannot be read is one
// counted error, and the standard layout writes no empty entry or card for
// it (also into a folder's combined file); the classic layout still writes
// the entry and the contact.
TEST_F(RunReportingTest, UnreadableEntriesAreNoEmptyEntries) {
  const struct {
    const char* form;
    const char* items;  // of the readable document beside it
    const char* view;
    const char* ending;
    const char* marker;
    size_t standard, combined, classic;  // the markers written
  } cases[] = {
      {"Appointment",
       R"({"Subject": "Review", "AppointmentType": "3",
           "StartDateTime": {"datetime": "2024-05-07T14:00:00+02:00"},
           "EndDateTime": {"datetime": "2024-05-07T15:00:00+02:00"}})",
       "($Meetings)", ".ics", "BEGIN:VEVENT", 1, 1, 2},
      {"Person", R"({"FirstName": "Bob", "LastName": "Roe", "MailAddress": "bob@acme.example"})",
       "My Contacts", ".vcf", "BEGIN:VCARD", 1, 1, 2},
      {"Group", R"({"ListName": "Team", "Members": ["CN=Bob Roe/O=Acme"]})", "Groups", ".vcf",
       "BEGIN:VCARD", 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string faulty = testing_support::MakeStore(
        dir, std::string(c.form) + ".nsf",
        std::string(R"({"documents": [{"key": "a", "form": ")") + c.form + R"(", "items": )" +
            c.items + R"(}, {"key": "b", "form": ")" + c.form + R"(", "items": )" + c.items +
            R"(, "fault": "read"}], "views": [{"name": ")" + c.view +
            R"(", "entries": ["a", "b"]}]})");
    const struct {
      const char* options;
      size_t written;
    } runs[] = {{"", c.standard}, {"--combine", c.combined}, {"--layout classic", c.classic}};
    for (const auto& run : runs) {
      SCOPED_TRACE(run.options);
      ClearOutput();
      const Output result =
          RunPellitrane(dir, Convert("-q " + std::string(run.options) + " " + Quote(faulty)));
      EXPECT_EQ(result.status, 1) << result.err;
      const std::string log = LogText();
      EXPECT_EQ(Occurrences(log, "ERROR:Document items cannot be read"), 1u) << log;
      EXPECT_NE(log.find("Total Errors:\t1\r\n"), std::string::npos) << log;
      size_t written = 0;
      for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
        if (entry.path().extension() == c.ending)
          written += Occurrences(testing_support::ReadFileBytes(entry.path()), c.marker);
      EXPECT_EQ(written, run.written);
    }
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
  EXPECT_NE(
      log.find(
          "Item ID:\t2298\r\nItem Type:\tMemo\r\nWARNING:Body not converted: the body is kept in "
          "Notes MIME part items"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("Total Warnings:\t 1\r\n"), std::string::npos) << log;
  EXPECT_NE(testing_support::ReadFileBytes(dir / "out/parts.nsf/Inbox/MboxFile.mbx")
                .find("Subject: In parts"),
            std::string::npos);
}

// The messages of `files` as Python's mailbox and email packages read
// them (see read_messages.py).
nlohmann::json ReadMessages(const ScratchDir& dir, const std::vector<std::string>& files) {
  std::string command =
      "/usr/bin/python3 " + Quote(PELLITRANE_SOURCE_DIR "/tests/cli/read_messages.py");
  for (const std::string& file : files) command += " " + Quote(file);
  command += " >" + Quote(dir / "messages.json");
  if (std::system(command.c_str()) != 0) return nullptr;
  return nlohmann::json::parse(testing_support::ReadFileBytes(dir / "messages.json"));
}

// Every .eml file of a folder, by name.
std::vector<std::string> EmlFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".eml") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Documents of forms the converter does not know, as real mail files hold
// them: a phone message and a delivery report (a message with its items and
// a counted warning in the standard layout) and a reply notice that has
// neither a subject nor a body (an error in every layout).
const char* kOtherForms = R"json({
  "documents": [
    {"key": "m", "form": "Memo", "items": {"Subject": "Hello", "Body": "Hi"}},
    {"key": "p", "form": "Phone Message", "items": {"Subject": "Call Bob back",
     "From": "CN=Ann Lee/O=Corp", "INetFrom": "ann@example.com",
     "Caller": "Bob Roe", "PhoneNumber": "+41 44 123 45 67",
     "Body": {"richtext": ["About the figures"]}},
     "attachments": [{"name": "note.txt", "text": "call after 3"}]},
    {"key": "d", "form": "Delivery Report", "items": {"FailureReason": "User unknown",
     "Body": "Your message could not be delivered"}},
    {"key": "r", "form": "(ReplyNotice)", "items": {"OriginalSubject": "Hello"}}],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["m", "p", "d", "r"]}]
})json";

TEST_F(RunReportingTest, DocumentsOfOtherFormsAreMessagesWithTheirItemsInTheStandardLayout) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  const std::string ann = testing_support::MakeStore(dir, "ann.nsf", kOtherForms);
  const std::string bob = testing_support::MakeStore(dir, "bob.nsf", kOtherForms);
  const std::string phone_warning =
      "Item Type:\tPhone Message\r\nWARNING:Form Phone Message is not a mail form; written as a "
      "message "
      "with its items\r\n";
  const std::string unknown_error =
      "Item Type:\t(ReplyNotice)\r\nERROR:Item Type not found.Entry cannot be dump in Database\r\n";
  const struct {
    const char* what;
    const char* options;
    bool standard;
    bool eml;
  } cases[] = {
      {"standard, MBOX", "", true, false},
      {"standard, EML, two workers", "--eml -j 2", true, true},
      {"classic", "--layout classic", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearOutput();
    const Output result =
        RunPellitrane(dir, Convert(std::string(c.options) + " " + Quote(ann) + " " + Quote(bob)));
    // The reply notice is an error in every layout.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(
        result.out.find(c.standard ? "Documents written: 6, filtered out by date: 0, failed: 2"
                                   : "Documents written: 2, filtered out by date: 0, failed: 6"),
        std::string::npos)
        << result.out;
    const std::string log = LogText();
    EXPECT_NE(log.find(c.standard ? "Total Warnings:\t 4\r\nTotal Errors:\t2\r\n"
                                  : "Total Warnings:\t 0\r\nTotal Errors:\t6\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(unknown_error), std::string::npos) << log;
    EXPECT_EQ(log.find(phone_warning) != std::string::npos, c.standard) << log;
    EXPECT_NE(log.find(c.standard ? "4\t:items found\r\n\r\n3\t:items Dump\r\n"
                                  : "4\t:items found\r\n\r\n1\t:items Dump\r\n"),
              std::string::npos)
        << log;
    const std::string problems = ProblemsText();
    EXPECT_NE(problems.find(",(ReplyNotice),,ERROR:Item Type not found."), std::string::npos)
        << problems;
    EXPECT_EQ(
        problems.find(",Phone Message,Call Bob back,WARNING:Form Phone Message is not a mail form; "
                      "written as a message with its items\r\n") != std::string::npos,
        c.standard)
        << problems;
    EXPECT_EQ(problems.find(",Delivery Report,,WARNING:Form Delivery Report is not a mail form") !=
                  std::string::npos,
              c.standard)
        << problems;

    for (const char* database : {"ann.nsf", "bob.nsf"}) {
      SCOPED_TRACE(database);
      const std::string inbox = dir / "out/" + database + "/Inbox";
      const nlohmann::json messages = ReadMessages(
          dir, c.eml ? EmlFiles(inbox) : std::vector<std::string>{inbox + "/MboxFile.mbx"});
      ASSERT_TRUE(messages.is_array());
      if (!c.standard) {
        ASSERT_EQ(messages.size(), 1u);
        continue;
      }
      // The MBOX file in view order; the .eml files by name, which is the
      // subject, the sender and the position: "2.eml" (no subject, no
      // sender), "Call Bob back[...]1.eml", "Hello0.eml".
      ASSERT_EQ(messages.size(), 3u) << messages.dump();
      const nlohmann::json& call = messages[1];
      EXPECT_EQ(call["subject"], "Call Bob back");
      EXPECT_EQ(call["from"], "Ann Lee <ann@example.com>");
      EXPECT_NE(call["body"].get<std::string>().find("About the figures"), std::string::npos)
          << call.dump();
      EXPECT_EQ(call["attachments"]["note.txt"], "call after 3");
      const std::string dump = call["attachments"].value("InternetHeaders.txt", "");
      EXPECT_NE(dump.find("Form:Phone Message\r\n"), std::string::npos) << dump;
      EXPECT_NE(dump.find("Caller:Bob Roe\r\nPhoneNumber:+41 44 123 45 67\r\n"), std::string::npos)
          << dump;
      const nlohmann::json& report = messages[c.eml ? 0 : 2];
      EXPECT_TRUE(report["subject"].is_null()) << report.dump();
      EXPECT_EQ(report["body"], "Your message could not be delivered");
      EXPECT_NE(report["attachments"]
                    .value("InternetHeaders.txt", "")
                    .find("FailureReason:User unknown\r\n"),
                std::string::npos)
          << report.dump();
      // A mail keeps its item dump only when asked for.
      EXPECT_EQ(messages[c.eml ? 2 : 0]["subject"], "Hello");
      EXPECT_FALSE(messages[c.eml ? 2 : 0]["attachments"].contains("InternetHeaders.txt"));
    }
  }
}

// A header field or body that the DXL import left raw, of a type the
// reader cannot read, is never dropped without a line: one counted warning
// per document names the items and their types, and none of their bytes
// reach a header.
TEST_F(RunReportingTest, HeaderFieldsAndBodiesOfTypesThatCannotBeReadAreAWarning) {
  // 0x0502, an RFC 822 text item whose lengths do not add up: "Hello".
  const std::string rfc822 = R"({"raw": "AAVIZWxsbw==", "type": 1282, "flags": 4})";
  const struct {
    const char* what;
    std::string document;
    std::vector<std::string> lines;
    const char* kept;     // in the message
    const char* dropped;  // in no header of it
  } cases[] = {
      {"a subject",
       R"({"form": "Memo", "items": {"Subject": )" + rfc822 + R"(, "Body": "Hi Bob"}})",
       {"Item Type:\tMemo\r\nWARNING:Header field not converted: the item Subject is of type "
        "0x0502, "
        "which cannot be read; the message is written without it\r\nProcessing email: "},
       "Hi Bob",
       "Hello"},
      {"a sender and a body in MIME parts",
       R"({"form": "Memo", "items": {"Subject": "Parts", "From": )" + rfc822 +
           R"(, "Body": {"raw": "AAEC", "type": 25}}})",
       {"WARNING:Header field and body not converted: the items From (type 0x0502) and Body (type "
        "0x0019) "
        "cannot be read; the message is written without them (the body is kept in Notes MIME part "
        "items: "
        "export the mail again as DXL with MIME as DXL, MIMEOption 0, and import that)\r\n"},
       "Subject: Parts",
       "Hello"},
      {"another form's body",
       R"({"form": "Phone Message", "items": {"Subject": "Call", "Body": {"raw": "AAEC", "type": 6}}})",
       {"WARNING:Form Phone Message is not a mail form; written as a message with its items\r\n",
        "WARNING:Body not converted: the item Body is of type 0x0006, which cannot be read; the "
        "message "
        "is written without it\r\n"},
       "Subject: Call",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearOutput();
    const std::string raw = testing_support::MakeStore(
        dir, "raw.nsf",
        R"({"documents": [{"key": "a", )" + c.document.substr(1) +
            R"j(], "views": [{"name": "($Inbox)", "folder": true, "entries": ["a"]}]})j");
    const Output result = RunPellitrane(dir, Convert("-q " + Quote(raw)));
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string log = LogText();
    for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("Total Warnings:\t " + std::to_string(c.lines.size()) + "\r\n"),
              std::string::npos)
        << log;
    // One row each in the problems report, below its header row.
    const std::string problems = ProblemsText();
    EXPECT_EQ(static_cast<size_t>(std::count(problems.begin(), problems.end(), '\n')),
              c.lines.size() + 1)
        << problems;
    const std::string mbox = testing_support::ReadFileBytes(dir / "out/raw.nsf/Inbox/MboxFile.mbx");
    EXPECT_NE(mbox.find(c.kept), std::string::npos) << mbox;
    const std::string header = mbox.substr(0, mbox.find("\n\n"));
    if (c.dropped) {
      EXPECT_EQ(header.find(c.dropped), std::string::npos) << header;
    }
  }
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
  for (const char* forged :
       {"\nWARNING:forged", "\nERROR:forged", "\nTotal Errors:\t99", "\nTotal Warnings:\t 7"})
    EXPECT_EQ(log.find(forged), std::string::npos) << forged;
  EXPECT_NE(log.find("Total Errors:\t0"), std::string::npos);
  EXPECT_TRUE(result.err.empty()) << result.err;
}

}  // namespace
