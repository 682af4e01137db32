// The pieces of a batch over many databases: the file list, the shares of
// --shard and the summary `pellitrane report` reads from a run log.
#include <algorithm>
#include <filesystem>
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

// ParseShard takes "index/count" with 0 <= index < count. It refuses a sign, a blank, extra text,
// a third part, and a number beyond 32 bits (99999999999 is over 4294967295).
TEST(Shard, ParsesIOfNCountingFromZero) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t index, count;
  };
  const Case cases[] = {
      {"0/1", true, 0, 1},    {"0/3", true, 0, 3},
      {"2/3", true, 2, 3},    {"41/100", true, 41, 100},
      {"3/3", false, 0, 0},   {"3/2", false, 0, 0},  // shares count from 0
      {"1/0", false, 0, 0},   {"0/0", false, 0, 0},
      {"-1/3", false, 0, 0},  {"", false, 0, 0},
      {"/", false, 0, 0},     {"a/b", false, 0, 0},
      {"1", false, 0, 0},     {"1/", false, 0, 0},
      {"/3", false, 0, 0},    {"a/3", false, 0, 0},
      {"1/3x", false, 0, 0},  {" 1/3", false, 0, 0},
      {"1/2/3", false, 0, 0}, {"1/99999999999", false, 0, 0},
  };
  // On a refusal the message must contain --shard "text": with the text quoted as given, so the
  // empty case looks for --shard "": .
  for (const Case& c : cases) {
    std::string message;
    const auto shard = cli::ParseShard(c.text, message);
    EXPECT_EQ(shard.has_value(), c.valid) << c.text;
    if (shard) {
      EXPECT_EQ(shard->Index, c.index) << c.text;
      EXPECT_EQ(shard->Count, c.count) << c.text;
    } else {
      // The message quotes the value, also an empty one.
      EXPECT_NE(message.find("--shard \"" + std::string(c.text) + "\": "), std::string::npos)
          << message;
    }
  }
}

// Splits 501 paths into 1, 2, 3 and 7 shares. Each path must land in exactly one share, the same
// share whatever the input order, and each share must hold more than half of an even part. ShareOf
// of an empty key is pinned to a fixed constant mod 7, so the result cannot vary between machines.
TEST(Shard, EveryPathLandsInExactlyOneShareWhateverTheOrder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 500; ++i) paths.push_back("/srv/mail/user" + std::to_string(i) + "/mail.nsf");
  paths.push_back("/srv/mail/Ann Lee (old).nsf");
  std::vector<std::string> shuffled = paths;
  // A fixed seed keeps the shuffled order the same on every run.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (std::uint32_t count : {1u, 2u, 3u, 7u}) {
    std::map<std::string, int> times;
    std::vector<size_t> sizes;
    for (std::uint32_t index = 0; index < count; ++index) {
      const std::vector<std::string> share = cli::SelectShard(paths, {index, count});
      // Both shares are compared after sorting, since only which paths they hold must match, not
      // their order.
      std::vector<std::string> other = cli::SelectShard(shuffled, {index, count});
      std::vector<std::string> sorted = share;
      std::sort(sorted.begin(), sorted.end());
      std::sort(other.begin(), other.end());
      EXPECT_EQ(sorted, other) << index << "/" << count;
      for (const std::string& path : share) ++times[path];
      sizes.push_back(share.size());
    }
    // Every path must be counted exactly once: none missing, none twice. With 7 shares, the size
    // bound below is 501 / 7 / 2 = 35 in integer division.
    EXPECT_EQ(times.size(), paths.size()) << count;
    for (const auto& [path, n] : times) EXPECT_EQ(n, 1) << path;
    // The shares are of about equal size.
    for (size_t size : sizes) EXPECT_GT(size, paths.size() / count / 2) << count;
  }
  // The share depends on the key's text only: the same on every machine.
  EXPECT_EQ(cli::ShareOf("", 7), 14695981039346656037ull % 7);
}

// However a list spells a database, its share is that of its real path.
TEST(Shard, EverySpellingOfAPathHasTheShareOfItsRealPath) {
  // Builds in/x.nsf, a link named link to the folder in, and in/y.nsf, a relative link to x.nsf
  // that resolves within in.
  testing_support::ScratchDir dir;
  std::filesystem::create_directories(dir / "in/sub");
  testing_support::WriteFileBytes(dir / "in/x.nsf", "");
  std::filesystem::create_symlink(dir / "in", dir / "link");
  std::filesystem::create_symlink("x.nsf", dir / "in/y.nsf");
  const std::string real = dir / "in/x.nsf";
  const std::string base = dir.Path();  // ends in "/"
  const std::string spellings[] = {
      real,
      base + "./in/x.nsf",
      base + "in/./x.nsf",
      base + "in//x.nsf",
      base + "in/sub/../x.nsf",
      base + "link/x.nsf",  // a linked folder
      base + "in/y.nsf",    // a linked file
  };
  // ShareKey must resolve ".", "..", doubled slashes and both kinds of link to the real path.
  for (const std::string& path : spellings) EXPECT_EQ(cli::ShareKey(path), real) << path;
  // A relative path is taken from the current folder.
  EXPECT_EQ(cli::ShareKey("a/../b.nsf"), (std::filesystem::current_path() / "b.nsf").string());
  // A path that does not exist keeps its missing part, cleaned.
  EXPECT_EQ(cli::ShareKey(base + "link/none/../gone.nsf"), base + "in/gone.nsf");

  // For each count, all seven spellings must fall into one share, and that share must be ShareOf
  // of the real path.
  std::vector<std::string> paths(std::begin(spellings), std::end(spellings));
  for (std::uint32_t count : {2u, 3u, 5u, 7u, 11u}) {
    // holding starts at count, an index no share has, and takes the index of the first non-empty
    // share. Meeting another non-empty share after that fails the check above it.
    std::uint32_t holding = count;
    for (std::uint32_t index = 0; index < count; ++index) {
      const std::vector<std::string> share = cli::SelectShard(paths, {index, count});
      if (share.empty()) continue;
      EXPECT_EQ(share, paths) << index << "/" << count;
      EXPECT_EQ(holding, count) << "two shares hold spellings of one path";
      holding = index;
    }
    EXPECT_EQ(holding, cli::ShareOf(real, count));
  }
}

// Texts with NUL bytes are built with explicit lengths, since a plain literal ends at its first
// NUL. "a.nsf\0b\nc.nsf\0 \0d.nsf\r\0" is 6 + 8 + 2 + 7 = 23 bytes. In Nul mode empty entries are
// dropped, but blanks, CRs and line breaks stay part of a name.
TEST(FileList, OnePathALineOrNulSeparated) {
  using cli::ListSeparator;
  struct Case {
    std::string text;
    ListSeparator separator;
    std::vector<std::string> paths;
  };
  // Line mode drops the CR before a line end and drops lines that are empty or only blanks. It
  // keeps the leading tab and trailing blank of a path. A byte-order mark is dropped only at the
  // very start.
  const Case cases[] = {
      {"", ListSeparator::Line, {}},
      {"a.nsf", ListSeparator::Line, {"a.nsf"}},
      {"a.nsf\nb.nsf\n", ListSeparator::Line, {"a.nsf", "b.nsf"}},
      {"a.nsf\r\n\r\n  \n\tb c.nsf\r\n", ListSeparator::Line, {"a.nsf", "\tb c.nsf"}},
      {"\n\n/x/ d.nsf \n", ListSeparator::Line, {"/x/ d.nsf "}},
      // A byte-order mark that a Windows editor put before the first path.
      {"\xEF\xBB\xBF/m/a.nsf\r\n/m/b.nsf\r\n", ListSeparator::Line, {"/m/a.nsf", "/m/b.nsf"}},
      {"\xEF\xBB\xBF", ListSeparator::Line, {}},
      {"a\xEF\xBB\xBF.nsf", ListSeparator::Line, {"a\xEF\xBB\xBF.nsf"}},  // only at the start
      // find -print0: line ends, CRs and blanks are part of a name.
      {std::string("a.nsf\0b\nc.nsf\0 \0d.nsf\r\0", 23),
       ListSeparator::Nul,
       {"a.nsf", "b\nc.nsf", " ", "d.nsf\r"}},
      {std::string("\0\0a.nsf", 7), ListSeparator::Nul, {"a.nsf"}},
      {std::string("\xEF\xBB\xBF"
                   "a.nsf\0",
                   9),
       ListSeparator::Nul,
       {"a.nsf"}},
  };
  // The byte-order mark literal is split from "a.nsf" because the hex escape would otherwise
  // swallow the following a, which is a hex digit.
  for (const Case& c : cases) EXPECT_EQ(cli::ParseFileList(c.text, c.separator), c.paths) << c.text;
}

TEST(FileList, ReadsAFileOrStandardInputAndSaysWhyOneCannotBeRead) {
  using cli::ListSeparator;
  // ReadFileList appends to paths, which already holds first.nsf, and "-" reads from the given
  // stream instead of a file.
  testing_support::ScratchDir dir;
  testing_support::WriteFileBytes(dir / "list.txt", "one.nsf\n\ntwo.nsf\n");
  // "four\n.nsf\0five.nsf\0" is 10 + 9 = 19 bytes; the UTF-16 list is FF FE followed by
  // "a.nsf\r\n" in two-byte units, 2 + 7 × 2 = 16 bytes.
  testing_support::WriteFileBytes(dir / "print0.txt", std::string("four\n.nsf\0five.nsf\0", 19));
  testing_support::WriteFileBytes(dir / "utf16.txt", std::string("\xFF\xFE"
                                                                 "a\0.\0n\0s\0f\0\r\0\n\0",
                                                                 16));
  std::istringstream standard_input("three.nsf\n");
  std::vector<std::string> paths = {"first.nsf"};
  std::string message;
  ASSERT_TRUE(
      cli::ReadFileList(dir / "list.txt", standard_input, ListSeparator::Line, paths, message));
  ASSERT_TRUE(cli::ReadFileList("-", standard_input, ListSeparator::Line, paths, message));
  ASSERT_TRUE(
      cli::ReadFileList(dir / "print0.txt", standard_input, ListSeparator::Nul, paths, message));
  EXPECT_EQ(paths, (std::vector<std::string>{"first.nsf", "one.nsf", "two.nsf", "three.nsf",
                                             "four\n.nsf", "five.nsf"}));

  const struct {
    std::string source;
    const char* says;
  } refusals[] = {
      {dir / "missing.txt", "missing.txt cannot be read: No such file"},
      {dir.Path(), "is a folder"},
      // A list of find -print0 read as lines would run its paths together.
      {dir / "print0.txt", "holds NUL bytes: a list written by find -print0 is read with --null"},
      {dir / "utf16.txt", "is UTF-16 text (as Windows PowerShell writes it); save it as UTF-8"},
  };
  for (const auto& refusal : refusals) {
    EXPECT_FALSE(
        cli::ReadFileList(refusal.source, standard_input, ListSeparator::Line, paths, message));
    EXPECT_NE(message.find(refusal.says), std::string::npos) << message;
  }
  // Each refusal must leave paths as it was, so it still holds the six paths read above.
  EXPECT_EQ(paths.size(), 6u);
}

// A run log's text as a stopped shard and its resumed run write it.
std::string LogText(const std::vector<std::string>& lines) {
  std::string text;
  // Each line gets CRLF, so a line that already ends in "\r\n" is followed by an empty line.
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
  // The start time "7-3-2024-9-5-3" is read day first, giving (2024, 3, 7, 9, 5, 3).
  EXPECT_EQ(stopped.Start, std::make_tuple(2024, 3, 7, 9, 5, 3));
  EXPECT_TRUE(stopped.Stopped);
  ASSERT_EQ(stopped.Databases.size(), 2u);
  EXPECT_EQ(stopped.Databases[0].Path, "/m/a.nsf");
  EXPECT_TRUE(stopped.Databases[0].Finished);
  // DocumentsWritten sums the ":items Dump" counts per database (4 + 3 = 7 here) and ignores
  // ":items found".
  EXPECT_EQ(stopped.Databases[0].DocumentsWritten, 7u);
  // b.nsf has no finished marker before the stop summary, so it counts as unfinished.
  EXPECT_FALSE(stopped.Databases[1].Finished);
  EXPECT_EQ(stopped.Databases[1].DocumentsWritten, 2u);
  EXPECT_EQ(stopped.Warnings, 1u);
  EXPECT_EQ(stopped.Errors, 0u);

  // This log has no shard line, so Shard is empty, and its already-converted line adds a database
  // marked Skipped ahead of b.nsf.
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
  EXPECT_FALSE(
      cli::SummariseRunLog(LogText({"Scanning File .\r\n", "Processing Finished...."})).Converts);

  // A damaged log whose summary lines run on for a megabyte is read
  // without them, not with the stack exhausted.
  const std::string digits(1 << 20, '7');
  // A megabyte of digits fits no integer, so neither total is set and the item count is not taken.
  const cli::RunLogSummary damaged = cli::SummariseRunLog(LogText(
      {"Total Warnings:\t " + digits, digits + "\t:items Dump", "Total Errors:\t" + digits}));
  EXPECT_FALSE(damaged.Warnings);
  EXPECT_FALSE(damaged.Errors);
}

TEST(RunLogSummary, CountsTheRowsOfAProblemsReport) {
  const std::string header =
      "Database,Folder,Note ID,Note ID (hex),UNID,Form,Subject,What happened";
  // Only text that starts with the report header counts: its rows follow with LF or CRLF ends.
  // Other CSV text and empty text read as false.
  EXPECT_EQ(cli::CountProblemRows(header + "\n"), 0u);
  EXPECT_EQ(cli::CountProblemRows(header + "\r\n"
                                           "/m/a.nsf,Inbox,2298,8FA,,Memo,\"Hi, you\",ERROR:x\r\n"
                                           "/m/a.nsf,,,,,,,WARNING:y\r\n"),
            2u);
  EXPECT_FALSE(cli::CountProblemRows("Name,Address\nAnn,ann@example.com\n"));
  EXPECT_FALSE(cli::CountProblemRows(""));
}

}  // namespace
