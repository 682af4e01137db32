// Whole files: reading back with a size limit, and output files that never
// stay behind cut off.
#include "sys/whole_file.h"

#include <gtest/gtest.h>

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
      {"below the limit", dir / "five.bin", 6, true},
      {"at the limit", dir / "five.bin", 5, false},
      {"empty", dir / "empty.bin", 1, true},
      {"missing", dir / "missing.bin", 100, false},
      {"a directory", dir.Path(), 100, false},
      {"a device", "/dev/zero", 100, false},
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
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
