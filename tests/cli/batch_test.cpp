// The pieces of a batch over many databases: the file list, the shares of
// --shard and the summary `pellitrane report` reads from a run log.
#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/file_list.h"
#include "cli/run_log_summary.h"
#include "cli/shard.h"
#include "engine/conversion_run.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Shard, ParsesIOfNCountingFromZero) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t index, count;
  };
  const Case cases[] = {
      {"0/1", true, 0, 1},   {"0/3", true, 0, 3},   {"2/3", true, 2, 3},
      {"41/100", true, 41, 100},
      {"3/3", false, 0, 0},  // shares count from 0
      {"1/0", false, 0, 0},  {"0/0", false, 0, 0},  {"-1/3", false, 0, 0},
      {"1", false, 0, 0},    {"1/", false, 0, 0},   {"/3", false, 0, 0},
      {"a/3", false, 0, 0},  {"1/3x", false, 0, 0}, {" 1/3", false, 0, 0},
      {"1/99999999999", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::string message;
    const auto shard = cli::ParseShard(c.text, message);
    EXPECT_EQ(shard.has_value(), c.valid) << c.text;
    if (shard) {
      EXPECT_EQ(shard->Index, c.index) << c.text;
      EXPECT_EQ(shard->Count, c.count) << c.text;
    } else {
      EXPECT_NE(message.find("--shard"), std::string::npos) << c.text;
    }
  }
}

TEST(Shard, EveryPathLandsInExactlyOneShareWhateverTheOrder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 500; ++i) paths.push_back("/srv/mail/user" + std::to_string(i) + "/mail.nsf");
  paths.push_back("relative/ann.nsf");
  paths.push_back("/srv/mail/Ann Lee (old).nsf");
  std::vector<std::string> shuffled = paths;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (std::uint32_t count : {1u, 2u, 3u, 7u}) {
    std::map<std::string, int> times;
    std::vector<size_t> sizes;
    for (std::uint32_t index = 0; index < count; ++index) {
      const std::vector<std::string> share = cli::SelectShard(paths, {index, count});
      std::vector<std::string> other = cli::SelectShard(shuffled, {index, count});
      std::vector<std::string> sorted = share;
      std::sort(sorted.begin(), sorted.end());
      std::sort(other.begin(), other.end());
      EXPECT_EQ(sorted, other) << index << "/" << count;
      for (const std::string& path : share) ++times[path];
      sizes.push_back(share.size());
    }
    EXPECT_EQ(times.size(), paths.size()) << count;
    for (const auto& [path, n] : times) EXPECT_EQ(n, 1) << path;
    // The shares are of about equal size.
    for (size_t size : sizes) EXPECT_GT(size, paths.size() / count / 2) << count;
  }
  // The share depends on the path's text only: the same on every machine.
  EXPECT_EQ(cli::ShareOf("/srv/mail/ann.nsf", 1000), cli::ShareOf("/srv/mail/ann.nsf", 1000));
  EXPECT_EQ(cli::ShareOf("", 7), 14695981039346656037ull % 7);
}

TEST(FileList, OnePathALineWithoutBlankLines) {
  struct Case {
    const char* text;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"", {}},
      {"a.nsf", {"a.nsf"}},
      {"a.nsf\nb.nsf\n", {"a.nsf", "b.nsf"}},
      {"a.nsf\r\n\r\n  \n\tb c.nsf\r\n", {"a.nsf", "\tb c.nsf"}},
      {"\n\n/x/ d.nsf \n", {"/x/ d.nsf "}},
  };
  for (const Case& c : cases) {
    std::istringstream list(c.text);
    EXPECT_EQ(cli::ParseFileList(list), c.paths) << c.text;
  }
}

TEST(FileList, ReadsAFileOrStandardInputAndSaysWhyOneCannotBeRead) {
  testing_support::ScratchDir dir;
  testing_support::WriteFileBytes(dir / "list.txt", "one.nsf\n\ntwo.nsf\n");
  std::istringstream standard_input("three.nsf\n");
  std::vector<std::string> paths = {"first.nsf"};
  std::string message;
  ASSERT_TRUE(cli::ReadFileList(dir / "list.txt", standard_input, paths, message));
  ASSERT_TRUE(cli::ReadFileList("-", standard_input, paths, message));
  EXPECT_EQ(paths, (std::vector<std::string>{"first.nsf", "one.nsf", "two.nsf", "three.nsf"}));

  EXPECT_FALSE(cli::ReadFileList(dir / "missing.txt", standard_input, paths, message));
  EXPECT_NE(message.find("missing.txt cannot be read: No such file"), std::string::npos) << message;
  EXPECT_FALSE(cli::ReadFileList(dir.Path(), standard_input, paths, message));
  EXPECT_NE(message.find("is a folder"), std::string::npos) << message;
  EXPECT_EQ(paths.size(), 4u);
}

// A run log's text as a stopped shard and its resumed run write it.
std::string LogText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(RunLogSummary, ReadsTheShardTheDatabasesAndTheTotals) {
  const cli::RunLogSummary stopped = cli::SummariseRunLog(LogText({
      "********************************************************************************",
      "Start Processing Time:\t7-3-2024-9-5-3",
      "Shard 1/3: 2 of 20 databases",
      "Extracting All Database's.\r\n",
      "Processing NSF File: /m/a.nsf",
      "Dumping Folder :\t /out/a.nsf/Inbox/",
      "5\t:items found\r\n",
      "4\t:items Dump\r\n",
      "Dumping Folder :\t /out/a.nsf/Sent Items/",
      "3\t:items Dump\r\n",
      engine::FinishedMarkerLine("/m/a.nsf"),
      "Processing NSF File: /m/b.nsf",
      "Dumping Folder :\t /out/b.nsf/Inbox/",
      "2\t:items Dump\r\n",
      engine::StopSummary(2, 2, 1),
      "All Database's Extracted\r\n",
      "Total Warnings:\t 1",
      "Total Errors:\t0",
  }));
  EXPECT_TRUE(stopped.Converts);
  EXPECT_EQ(stopped.Shard, "1/3");
  EXPECT_EQ(stopped.Start, std::make_tuple(2024, 3, 7, 9, 5, 3));
  EXPECT_TRUE(stopped.Stopped);
  ASSERT_EQ(stopped.Databases.size(), 2u);
  EXPECT_EQ(stopped.Databases[0].Path, "/m/a.nsf");
  EXPECT_TRUE(stopped.Databases[0].Finished);
  EXPECT_EQ(stopped.Databases[0].DocumentsWritten, 7u);
  EXPECT_FALSE(stopped.Databases[1].Finished);
  EXPECT_EQ(stopped.Databases[1].DocumentsWritten, 2u);
  EXPECT_EQ(stopped.Warnings, 1u);
  EXPECT_EQ(stopped.Errors, 0u);

  const cli::RunLogSummary resumed = cli::SummariseRunLog(LogText({
      engine::AlreadyConvertedLine("/m/a (1).nsf"),
      "Processing NSF File: /m/b.nsf",
      "6\t:items Dump\r\n",
      engine::FinishedMarkerLine("/m/b.nsf"),
      engine::SkippedDatabasesLine(1),
  }));
  EXPECT_EQ(resumed.Shard, "");
  EXPECT_FALSE(resumed.Stopped);
  ASSERT_EQ(resumed.Databases.size(), 2u);
  EXPECT_EQ(resumed.Databases[0].Path, "/m/a (1).nsf");
  EXPECT_TRUE(resumed.Databases[0].Skipped);
  EXPECT_TRUE(resumed.Databases[1].Finished);
  // A run killed before its end has no totals.
  EXPECT_FALSE(resumed.Warnings);
  EXPECT_FALSE(resumed.Errors);

  // A scan's log converts nothing.
  EXPECT_FALSE(cli::SummariseRunLog(LogText({"Scanning File .\r\n", "Processing Finished...."})).Converts);

  // A damaged log whose summary lines run on for a megabyte is read
  // without them, not with the stack exhausted.
  const std::string digits(1 << 20, '7');
  const cli::RunLogSummary damaged = cli::SummariseRunLog(
      LogText({"Total Warnings:\t " + digits, digits + "\t:items Dump", "Total Errors:\t" + digits}));
  EXPECT_FALSE(damaged.Warnings);
  EXPECT_FALSE(damaged.Errors);
}

TEST(RunLogSummary, CountsTheRowsOfAProblemsReport) {
  EXPECT_EQ(cli::CountProblemRows("Database,Folder,Note ID,UNID,Form,Subject,What happened\n"), 0u);
  EXPECT_EQ(cli::CountProblemRows("Database,Folder,Note ID,UNID,Form,Subject,What happened\r\n"
                                  "/m/a.nsf,Inbox,8FA,,Memo,\"Hi, you\",ERROR:x\r\n"
                                  "/m/a.nsf,,,,,,WARNING:y\r\n"),
            2u);
  EXPECT_FALSE(cli::CountProblemRows("Name,Address\nAnn,ann@example.com\n"));
  EXPECT_FALSE(cli::CountProblemRows(""));
}

}  // namespace
