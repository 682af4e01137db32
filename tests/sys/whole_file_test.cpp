// Whole files: reading back with a size limit, and output files that never
// stay behind cut off.
#include "sys/whole_file.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace {

TEST(ReadWholeFile, OnlyRegularFilesBelowTheLimit) {
  testing_support::ScratchDir dir;
  testing_support::WriteFileBytes(dir / "five.bin", "12345");
  testing_support::WriteFileBytes(dir / "empty.bin", "");
  struct Case {
    const char* what;
    std::string path;
    std::uint64_t limit;
    bool read;
  };
  const Case cases[] = {
      {"below the limit", dir / "five.bin", 6, true}, {"at the limit", dir / "five.bin", 5, false},
      {"empty", dir / "empty.bin", 1, true},          {"missing", dir / "missing.bin", 100, false},
      {"a directory", dir.Path(), 100, false},        {"a device", "/dev/zero", 100, false},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(sys::ReadWholeFile(c.path, c.limit, bytes), c.read) << c.what;
    if (c.read) {
      EXPECT_EQ(bytes, c.path == dir / "five.bin" ? "12345" : "") << c.what;
    }
  }
}

TEST(WriteWholeFile, ReplacesAFileAndLeavesNoCutOneBehind) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "out.eml";
  testing_support::WriteFileBytes(path, std::string(100, 'x'));
  ASSERT_TRUE(sys::WriteWholeFile(path, "new"));
  EXPECT_EQ(testing_support::ReadFileBytes(path), "new");
  EXPECT_FALSE(sys::WriteWholeFile(dir / "missing/out.eml", "new"));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(sys::WriteWholeFile("/dev/full", "new"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // a device is never removed
  }
  // A file left unfinished is removed when the object goes away.
  {
    sys::OutputFile file;
    ASSERT_TRUE(file.Create(dir / "unfinished.ics"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "unfinished.ics"));
}

// A partial name fits the file system's limit however long the final name
// is, so a file of the longest name can still be written.
// In a process whose files may not grow past 64 KiB: true when a step too
// large fails, the steps after it and Finish fail too, and neither the file
// nor its partial file is left.
bool WriteCutByAFileSizeLimit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{65536, 65536};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  sys::OutputFile file;
  if (!file.Create(path)) return false;
  const bool failed =
      !file.Write(std::string(200000, 'x')) && !file.Write("more") && !file.Finish("");
  return failed && !std::filesystem::exists(path) &&
         !std::filesystem::exists(sys::PartialPath(path));
}

// Bytes written in steps: the file is under its partial name until it is
// finished whole, and a step that did not reach the file (here past a file
// size limit, in a child process) leaves nothing under either name.
TEST(OutputFile, WrittenInStepsIsWholeOrNotThere) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "folder.ics";
  {
    sys::OutputFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.Write("BEGIN\r\n"));
    ASSERT_TRUE(file.Write(std::string(100000, 'x')));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(file.Finish("END\r\n"));
  }
  EXPECT_EQ(testing_support::ReadFileBytes(path),
            "BEGIN\r\n" + std::string(100000, 'x') + "END\r\n");
  EXPECT_FALSE(std::filesystem::exists(sys::PartialPath(path)));

  const std::string cut = dir / "cut.ics";
  EXPECT_EXIT(std::exit(WriteCutByAFileSizeLimit(cut) ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(PartialPath, FitsTheLimitOnANameWithoutSplittingACharacter) {
  const std::string umlauts = [] {
    std::string text;
    for (int i = 0; i < 127; ++i) text += "\xC3\xBC";
    return text + ".";  // 255 bytes
  }();
  const struct {
    std::string path;
    std::string partial;
  } cases[] = {
      {"out/a.eml", "out/a.eml.partial"},
      {"a.eml", "a.eml.partial"},
      {"out/" + std::string(247, 'a'), "out/" + std::string(247, 'a') + ".partial"},
      {"out/" + std::string(255, 'a'), "out/" + std::string(247, 'a') + ".partial"},
      // 247 bytes would end inside the 124th two-byte character.
      {"/out/" + umlauts, "/out/" + umlauts.substr(0, 246) + ".partial"},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::PartialPath(c.path), c.partial) << c.path;

  testing_support::ScratchDir dir;
  const std::string longest = dir / umlauts;
  ASSERT_TRUE(sys::WriteWholeFile(longest, "whole"));
  EXPECT_EQ(testing_support::ReadFileBytes(longest), "whole");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
