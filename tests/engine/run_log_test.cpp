/*
 * Tests RunLog from opening to closing. The file name comes from the start time, with a numbered
 * suffix when runs start in the same second. The file is UTF-16LE behind a byte order mark, and
 * its folder is the log folder, an existing desktop or the destination. A log with no folder yet
 * waits for one, and write failures are flagged. Counters depend on CountErrors, and events only
 * go out once a sink is set. A LogBlock holds a worker's output until the run log catches up with
 * it.
 */
#include "engine/run_log.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/problems_report.h"
#include "engine/log_block.h"
#include "sys/utf16.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFileBytes;

// The fields follow std::tm: the month counts from 0 and the year from 1900.
std::tm StartTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

class RecordingSink : public sys::EventSink {
 public:
  void AddEvent(const std::string& text) override { rows.push_back(text); }
  std::vector<std::string> rows;
};

// The start line keeps its fields unpadded and dash-separated, unlike the padded file name.
const std::string kHeader =
    "\r\n" + std::string(80, '*') + "\r\nStart Processing Time:\t7-3-2024-9-5-3\r\n";

TEST(RunLog, NameByteOrderMarkAndHeaderLines) {
  testing_support::ScratchDir dir;
  app::CLotusNotesApp a;
  a.LogFolder = dir.Path();
  engine::RunLog log(a);
  ASSERT_TRUE(log.OpenRunLog(StartTime()));
  EXPECT_EQ(a.LogFilePath, dir.Path() + "Pellitrane_log_07-03-2024-09-05-03.txt");
  // The file is closed before reading so that every byte has reached the disk.
  a.LogFile.Close();
  // The header bytes follow the two-byte mark FF FE as UTF-16LE.
  EXPECT_EQ(ReadFileBytes(a.LogFilePath), "\xFF\xFE" + sys::Utf8ToUtf16LE(kHeader));
}

// The name's fields are padded to their widths, so that the names list in
// the order the runs started; the start line keeps the log's own form.
TEST(RunLog, NameFieldsArePaddedToTheirWidths) {
  // The last case checks that a three-digit year is padded to four digits in the name.
  const struct {
    int day, month, year, hour, minute, second;
    const char* name;
  } cases[] = {
      {1, 1, 2025, 0, 0, 0, "Pellitrane_log_01-01-2025-00-00-00.txt"},
      {31, 12, 2024, 23, 59, 59, "Pellitrane_log_31-12-2024-23-59-59.txt"},
      {9, 10, 999, 10, 9, 8, "Pellitrane_log_09-10-0999-10-09-08.txt"},
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir dir;
    app::CLotusNotesApp a;
    a.LogFolder = dir.Path();
    engine::RunLog log(a);
    std::tm t{};
    t.tm_mday = c.day;
    t.tm_mon = c.month - 1;
    t.tm_year = c.year - 1900;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    ASSERT_TRUE(log.OpenRunLog(t));
    EXPECT_EQ(a.LogFilePath, dir / c.name);
  }
}

// The second and third logs opened in the same second get "-2" and "-3" in opening order, and each
// keeps only its own line.
TEST(RunLog, RunsStartedInTheSameSecondGetALogEach) {
  testing_support::ScratchDir dir;
  // All three open at once, as concurrent runs would.
  app::CLotusNotesApp apps[3];
  for (int start = 0; start < 3; ++start) {
    apps[start].LogFolder = dir.Path();
    engine::RunLog log(apps[start]);
    ASSERT_TRUE(log.OpenRunLog(StartTime()));
    log.WriteLine("run " + std::to_string(start));
  }
  const char* names[] = {"Pellitrane_log_07-03-2024-09-05-03.txt",
                         "Pellitrane_log_07-03-2024-09-05-03-2.txt",
                         "Pellitrane_log_07-03-2024-09-05-03-3.txt"};
  for (int start = 0; start < 3; ++start) {
    apps[start].LogFile.Close();
    EXPECT_EQ(apps[start].LogFilePath, dir / names[start]);
    EXPECT_EQ(ReadFileBytes(dir / names[start]),
              "\xFF\xFE" + sys::Utf8ToUtf16LE(kHeader + "run " + std::to_string(start) + "\r\n"));
  }
}

TEST(RunLog, AWriteThatDoesNotReachTheDiskIsNoticed) {
  app::CLotusNotesApp a;
  // Opening /dev/full succeeds, but its writes fail once they reach the device.
  ASSERT_TRUE(a.LogFile.Open("/dev/full", /*append=*/false));
  engine::RunLog log(a);
  // Buffering can delay the failure, so up to 2000 lines are written and the loop stops as soon as
  // the flag is set.
  for (int i = 0; i < 2000 && !a.LogWriteFailed; ++i) log.WriteLine("a line of the run");
  EXPECT_TRUE(a.LogWriteFailed);
}

TEST(RunLog, UnwritableFolderSkipsWritesWithoutFailingTheRun) {
  testing_support::ScratchDir dir;
  ::chmod(dir.Path().c_str(), 0500);
  app::CLotusNotesApp a;
  a.LogFolder = dir / "missing";
  engine::RunLog log(a);
  EXPECT_FALSE(log.OpenRunLog(StartTime()));
  log.WriteLine("nothing");
  // Counting still works with no log file, so the run goes on.
  log.CountError();
  EXPECT_EQ(a.TotalErrors, 1u);
  ::chmod(dir.Path().c_str(), 0700);
}

namespace fs = std::filesystem;

// Without --log-dir the log goes to the desktop folder where there is one,
// else into the destination; no desktop folder is made for it.
TEST(RunLog, GoesToAnExistingDesktopElseToTheDestination) {
  // ScopedHome points the home folder into the scratch directory, so the desktop's presence is
  // under the test's control.
  for (const bool has_desktop : {true, false}) {
    SCOPED_TRACE(has_desktop ? "a desktop" : "no desktop");
    testing_support::ScratchDir dir;
    testing_support::ScopedHome home(dir / "home");
    fs::create_directories(dir / "out");
    if (has_desktop) fs::create_directories(dir / "home/Desktop");
    app::CLotusNotesApp a;
    a.DestinationFolder = dir / "out/";
    engine::RunLog log(a);
    ASSERT_TRUE(log.OpenRunLog(StartTime()));
    EXPECT_EQ(a.LogFilePath, dir / (std::string(has_desktop ? "home/Desktop/" : "out/") +
                                    "Pellitrane_log_07-03-2024-09-05-03.txt"));
    EXPECT_TRUE(fs::exists(a.LogFilePath));
    // The desktop folder is used only when it already exists, and it is never created.
    EXPECT_EQ(fs::exists(dir / "home/Desktop"), has_desktop);
  }
}

// The windows open the log before a destination is chosen: without a
// desktop it waits, and the destination gets every line and problem row
// from the start.
TEST(RunLog, WithoutAFolderWaitsForTheDestinationAndLosesNothing) {
  // No log folder is set, and the home folder has no desktop, so there is nowhere to open the log
  // yet.
  testing_support::ScratchDir dir;
  testing_support::ScopedHome home(dir / "home");
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "out");
  app::CLotusNotesApp a;
  engine::RunLog log(a);
  ASSERT_TRUE(log.OpenRunLog(StartTime()));
  log.WriteLine("ERROR: before");
  log.CountError();
  // The line is held back, and nothing is written under the home folder in the meantime.
  EXPECT_FALSE(a.LogFile.IsOpen());
  EXPECT_TRUE(fs::is_empty(dir / "home"));

  // Setting a destination lets the next write open the log there, ahead of the held lines in their
  // order.
  a.DestinationFolder = dir / "out/";
  log.WriteLine("WARNING:after");
  log.CountWarning();
  ASSERT_TRUE(log.Close());
  EXPECT_EQ(a.LogFilePath, dir / "out/Pellitrane_log_07-03-2024-09-05-03.txt");
  EXPECT_EQ(ReadFileBytes(a.LogFilePath),
            "\xFF\xFE" + sys::Utf8ToUtf16LE(kHeader + "ERROR: before\r\nWARNING:after\r\n"));
  // The problems report sits beside the log and receives rows from both before and after the file
  // opened.
  const std::string problems = ReadFileBytes(app::ProblemsReport::PathForLog(a.LogFilePath));
  EXPECT_NE(problems.find("ERROR: before"), std::string::npos) << problems;
  EXPECT_NE(problems.find("WARNING:after"), std::string::npos) << problems;
}

// Totals always count. The per-database counters count only when CountErrors is nonzero.
TEST(RunLog, CountingRuleFollowsCountErrors) {
  struct Case {
    std::uint8_t count_errors;
    std::uint64_t database_warnings, database_errors;
  } cases[] = {{0, 0, 0}, {1, 1, 2}};
  for (const auto& c : cases) {
    app::CLotusNotesApp a;
    a.CountErrors = c.count_errors;
    engine::RunLog log(a);
    log.CountWarning();
    log.CountError();
    log.CountError();
    EXPECT_EQ(a.TotalWarnings, 1u);
    EXPECT_EQ(a.TotalErrors, 2u);
    EXPECT_EQ(a.DatabaseWarnings, c.database_warnings);
    EXPECT_EQ(a.DatabaseErrors, c.database_errors);
  }
}

TEST(RunLog, EventsReachTheProgressWindowOnlyWhenThereIsOne) {
  app::CLotusNotesApp a;
  engine::RunLog log(a);
  // An event sent before a sink is set is dropped, not queued.
  log.AddEvent("lost");
  RecordingSink sink;
  log.SetEvents(&sink);
  log.WriteLineAndEvent("Processing Folders\r\n");
  EXPECT_EQ(sink.rows, std::vector<std::string>{"Processing Folders\r\n"});
}

// A database's worker gathers its lines until the log catches up with it;
// from then on it writes them itself, after what it gathered.
TEST(RunLog, ABlockGathersUntilCaughtUpThenWritesStraightThrough) {
  // Walks a worker through both phases. First its line, event and warning go into the block while
  // the run writes its own line. Then CatchUp writes the block after that line and empties it, and
  // later worker output goes straight through.
  testing_support::ScratchDir dir;
  app::CLotusNotesApp a;
  a.LogFolder = dir.Path();
  // CountErrors is on, so the zero database count in the app below shows that the worker's counts
  // went to the block.
  a.CountErrors = 1;
  RecordingSink sink;
  engine::RunLog run(a);
  run.SetEvents(&sink);
  ASSERT_TRUE(run.OpenRunLog(StartTime()));
  engine::RunLog worker(a);
  worker.SetEvents(&sink);
  engine::LogBlock block;
  worker.GatherInto(&block);
  worker.WriteLine("WARNING:gathered");
  worker.AddEvent("gathered event");
  worker.CountWarning();
  run.WriteLineAndEvent("an earlier database");
  // The gathered event is not yet delivered; it reaches the sink only at catch-up.
  EXPECT_EQ(sink.rows, std::vector<std::string>{"an earlier database"});

  run.CatchUp(block);
  EXPECT_TRUE(block.Text.empty());
  worker.WriteLine("WARNING:streamed");
  worker.AddEvent("streamed event");
  worker.CountWarning();
  worker.GatherInto(nullptr);
  // Both warnings land in the block's count, before and after catch-up, while the run total still
  // sees both.
  EXPECT_EQ(block.DatabaseWarnings, 2u);
  EXPECT_EQ(a.DatabaseWarnings, 0u);
  EXPECT_EQ(a.TotalWarnings, 2u);
  ASSERT_TRUE(run.Close());

  EXPECT_EQ(ReadFileBytes(a.LogFilePath),
            "\xFF\xFE" + sys::Utf8ToUtf16LE(kHeader + "an earlier database\r\nWARNING:gathered\r\n"
                                                      "WARNING:streamed\r\n"));
  EXPECT_EQ(sink.rows,
            (std::vector<std::string>{"an earlier database", "gathered event", "streamed event"}));
  const std::string problems = ReadFileBytes(app::ProblemsReport::PathForLog(a.LogFilePath));
  const size_t gathered = problems.find("WARNING:gathered");
  const size_t streamed = problems.find("WARNING:streamed");
  EXPECT_NE(gathered, std::string::npos) << problems;
  EXPECT_NE(streamed, std::string::npos) << problems;
  // The problems report keeps the same order as the log.
  EXPECT_LT(gathered, streamed);
}

}  // namespace
