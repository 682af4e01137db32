#include "mail/mbox_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

const std::string kDate = "Saturday, March 07, 2009";

// Splits MBOX bytes back into messages the way an mboxrd reader does: a
// line starting with "From " begins the next entry, and one ">" comes off
// every ">...>From " line of a message.
std::vector<std::string> ReadBackMboxrd(const std::string& mbox) {
  std::vector<std::string> messages;
  size_t pos = 0;
  while (pos < mbox.size()) {
    size_t end = mbox.find('\n', pos);
    size_t next = end == std::string::npos ? mbox.size() : end + 1;
    std::string line = mbox.substr(pos, next - pos);
    pos = next;
    if (line.rfind("From ", 0) == 0) {
      messages.emplace_back();
      continue;
    }
    if (messages.empty()) ADD_FAILURE() << "bytes before the first separator";
    size_t text = line.find_first_not_of('>');
    if (text != std::string::npos && text > 0 && line.compare(text, 5, "From ") == 0)
      line.erase(0, 1);
    if (!messages.empty()) messages.back() += line;
  }
  return messages;
}

TEST(MboxDateText, EnglishNamesAndTwoDigitDay) {
  std::tm t{};
  t.tm_year = 2009 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_wday = 6;
  sys::CodePage ansi;
  EXPECT_EQ(mail::MboxDateText(t, ansi), kDate);
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_wday = 4;
  EXPECT_EQ(mail::MboxDateText(t, ansi), "Thursday, December 31, 2009");
  EXPECT_FALSE(mail::MboxDateText(ansi).empty());
}

TEST(AppendToMbox, TwoMailsFollowEachOther) {
  const std::string first = "Subject: one\r\n\r\nbody\r\n--b--\r\n";
  const std::string second = "Subject: two\r\n\r\nmore\r\n";
  std::string mbox;
  mail::AppendToMbox(mbox, first, kDate);
  mail::AppendToMbox(mbox, second, kDate);
  EXPECT_EQ(mbox, "From - " + kDate + "\r\n" + first + "From - " + kDate + "\r\n" + second);
}

TEST(AppendToMbox, QuotesFromLinesMboxrdStyle) {
  struct Case {
    const char* what;
    std::string message;
    std::string stored;
  };
  const Case cases[] = {
      {"body line", "A: b\r\n\r\nFrom here on\r\n", "A: b\r\n\r\n>From here on\r\n"},
      {"already quoted once", "\r\n>From x\r\n", "\r\n>>From x\r\n"},
      {"quoted twice", "\r\n>>From y\r\n", "\r\n>>>From y\r\n"},
      {"first line", "From the top\r\n", ">From the top\r\n"},
      {"several", "From a\r\nx\r\nFrom b\r\n", ">From a\r\nx\r\n>From b\r\n"},
      {"LF lines", "x\nFrom a\n", "x\n>From a\n"},
      {"not a From line", "Fromage\r\n From\r\nFROM x\r\n>From\r\n",
       "Fromage\r\n From\r\nFROM x\r\n>From\r\n"},
      {"last line without break", "x\r\nFrom end", "x\r\n>From end\r\n"},
      {"empty message", "", ""},
  };
  for (const auto& c : cases) {
    std::string mbox;
    mail::AppendToMbox(mbox, c.message, kDate);
    EXPECT_EQ(mbox, "From - " + kDate + "\r\n" + c.stored) << c.what;
  }
}

TEST(AppendToMbox, MessagesReadBackUnchanged) {
  const std::vector<std::string> messages = {
      "Subject: a\r\n\r\nFrom here\r\n>From there\r\n>>>From far\r\n",
      "Subject: b\r\n\r\nFrom\r\n",
      "Subject: c\r\n\r\nplain\r\n",
  };
  std::string mbox;
  for (const auto& m : messages) mail::AppendToMbox(mbox, m, kDate);
  EXPECT_EQ(ReadBackMboxrd(mbox), messages);
}

TEST(AppendToMbox, StreamFormReportsFailure) {
  std::ostringstream out;
  EXPECT_TRUE(mail::AppendToMbox(out, "x\r\nFrom y\r\n", kDate));
  std::string expected;
  mail::AppendToMbox(expected, "x\r\nFrom y\r\n", kDate);
  EXPECT_EQ(out.str(), expected);

  std::ofstream closed;  // never opened: nothing can reach it
  EXPECT_FALSE(mail::AppendToMbox(closed, "x\r\n", kDate));
}

TEST(MboxFile, WritesTheSameBytesAsMemory) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "MboxFile.mbx";
  testing_support::WriteFileBytes(path, "old content");

  mail::MboxFile file;
  EXPECT_FALSE(file.Append("x\r\n", kDate));  // not open yet
  ASSERT_TRUE(file.Open(path));               // truncates
  EXPECT_TRUE(file.Append("one\r\nFrom x\r\n", kDate));
  EXPECT_TRUE(file.Append("two\r\n", kDate));
  // More quoted lines than one vectored write takes.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "From line " + std::to_string(i) + "\r\n";
  EXPECT_TRUE(file.Append(many, kDate));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Append("x\r\n", kDate));

  std::string expected;
  mail::AppendToMbox(expected, "one\r\nFrom x\r\n", kDate);
  mail::AppendToMbox(expected, "two\r\n", kDate);
  mail::AppendToMbox(expected, many, kDate);
  EXPECT_EQ(testing_support::ReadFileBytes(path), expected);

  // The path form adds to the end.
  EXPECT_TRUE(mail::AppendToMboxFile(path, "three\r\n", kDate));
  mail::AppendToMbox(expected, "three\r\n", kDate);
  EXPECT_EQ(testing_support::ReadFileBytes(path), expected);

  EXPECT_FALSE(file.Open(dir / "no-such-folder/MboxFile.mbx"));
  EXPECT_FALSE(mail::AppendToMboxFile(dir / "no-such-folder/MboxFile.mbx", "x\r\n", kDate));
}

// The standard entry as RFC 4155 and mboxrd define it, one line at a time.
std::string StandardEntryLineByLine(const std::string& message, const std::string& separator) {
  std::string entry = separator + "\n";
  for (size_t pos = 0; pos < message.size();) {
    size_t end = message.find('\n', pos);
    std::string line =
        message.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? message.size() : end + 1;
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    const size_t text = line.find_first_not_of('>');
    if (text != std::string::npos && line.compare(text, 5, "From ") == 0) entry += '>';
    entry += line + "\n";
  }
  return entry + "\n";
}

// The standard entry, in memory and written to a file in runs, is the
// line-by-line one, for line ends, "From " lines in every place, long
// runs without a line end or a blank (LF base64 lines), a last line
// without a line end, and a lone CR.
TEST(MboxFile, StandardEntriesAreTheLineByLineEntry) {
  std::string base64_lines;
  for (int i = 0; i < 400; ++i)
    base64_lines += std::string(76, static_cast<char>('A' + i % 26)) + "\n";
  const std::vector<std::string> messages = {
      "",
      "From start\r\n",
      "A: 1\r\n\r\nFrom x\r\n>From y\r\n>>From z\r\nz",
      "not From here\r\n>not From\r\nFrom\r\nFromage x\r\n> From x\r\n>From From\r\n",
      "lone\rCR\r\nand LF\nonly\n\r",
      "Content-Type: x\r\n\r\n" + base64_lines + "\r\n--b\r\nFrom after the run\r\n",
      base64_lines + "From " + base64_lines + "end",
      std::string(9000, 'x') + "\r\n" + std::string(9000, ' ') + "\r\nFrom " +
          std::string(5000, 'y'),
  };
  const std::string separator = "From a@b Mon Mar  7 08:05:00 2011";
  testing_support::ScratchDir dir;
  const std::string path = dir / "MboxFile.mbx";
  mail::MboxFile file;
  ASSERT_TRUE(file.Open(path));
  std::string expected;
  for (const std::string& message : messages) {
    const std::string entry = StandardEntryLineByLine(message, separator);
    EXPECT_EQ(mail::StandardMboxEntry(message, separator), entry) << message.substr(0, 40);
    ASSERT_TRUE(file.AppendStandardEntry(message, separator));
    expected += entry;
    // Told where the LF base64 lines are, it steps over them alike; a span
    // past the end is ignored.
    std::vector<mail::PlainSpan> plain;
    for (size_t at = message.find(base64_lines); at != std::string::npos;
         at = message.find(base64_lines, at + base64_lines.size()))
      plain.push_back({at, base64_lines.size()});
    if (plain.empty()) continue;
    plain.push_back({message.size() - 1, 2});
    EXPECT_EQ(mail::StandardMboxEntry(message, separator, plain), entry) << message.substr(0, 40);
    ASSERT_TRUE(file.AppendStandardEntry(message, separator, plain));
    expected += entry;
  }
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(testing_support::ReadFileBytes(path), expected);
}

// A new file that cannot take its final name keeps its entries under the
// partial name, and Close says so.
TEST(MboxFile, CloseSaysWhenTheFileCannotTakeItsName) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "MboxFile.mbx";
  mail::MboxFile mbox;
  ASSERT_TRUE(mbox.Open(path));
  ASSERT_TRUE(mbox.Append("Subject: a\r\n\r\nbody\r\n", "Monday, March 07, 2011"));
  // Another program puts a folder of its own where the file would go.
  std::filesystem::create_directories(path + "/taken");
  EXPECT_FALSE(mbox.Close());
  EXPECT_NE(testing_support::ReadFileBytes(path + ".partial").find("body"), std::string::npos);
}

TEST(MboxFile, FullDiskIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  mail::MboxFile file;
  ASSERT_TRUE(file.Open("/dev/full"));
  EXPECT_FALSE(file.Append("Subject: lost\r\n\r\nbody\r\n", kDate));
  EXPECT_FALSE(mail::AppendToMboxFile("/dev/full", "x\r\n", kDate));
}

// Writes a first entry, then one the file size limit cuts half way, then a
// small one; true when each append reports what happened to it.
bool AppendUnderSizeLimit(const std::string& path, const std::string& first,
                          const std::string& last) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{200, 200};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  mail::MboxFile file;
  return file.Open(path) && file.Append(first, kDate) &&
         !file.Append("Subject: too big\r\n\r\n" + std::string(400, 'x') + "\r\n", kDate) &&
         file.Append(last, kDate) && file.Close();
}

// The failed entry must be cut off again, so the file holds the first and
// the last entry only. The limit applies to a child process.
TEST(MboxFileDeathTest, FailedEntryIsCutOff) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "MboxFile.mbx";
  const std::string first = "Subject: kept\r\n\r\nbody\r\n";
  const std::string last = "Subject: small\r\n\r\n";
  EXPECT_EXIT(std::exit(AppendUnderSizeLimit(path, first, last) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  std::string expected;
  mail::AppendToMbox(expected, first, kDate);
  mail::AppendToMbox(expected, last, kDate);
  EXPECT_EQ(testing_support::ReadFileBytes(path), expected);
}

}  // namespace
