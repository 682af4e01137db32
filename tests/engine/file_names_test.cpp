#include "engine/file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(CleanFileName, ReplacesEachForbiddenCharacterWithOneBlank) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Re: a/b?", "Re  a b "},
      {"a\\b|c<d>e*f", "a b c d e f"},
      {"line\r\nbreak", "line  break"},
      {"..", ".."},  // only the listed characters change
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::CleanFileName(c.in), c.out) << c.in;
}

TEST(SafeDirectoryName, NeverLeavesTheParentFolder) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"..", "_"},
      {".", "_"},
      {"", "_"},
      {"../../etc", ".. .. etc"},
      {"Inbox", "Inbox"},
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::SafeDirectoryName(c.in), c.out) << c.in;
}

TEST(OutputFileName, KeepsIndexAndExtensionWhenTheNameIsTooLong) {
  EXPECT_EQ(engine::OutputFileName("Hello[Ann Lee]", 4, ".eml"), "Hello[Ann Lee]4.eml");
  std::string name = engine::OutputFileName(std::string(400, 'a'), 12, "_task.eml");
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 11), "12_task.eml");
  // A two-byte character is never cut in half.
  std::string umlauts;
  for (int i = 0; i < 200; ++i) umlauts += "\xC3\xBC";
  name = engine::OutputFileName(umlauts, 7, ".ics");
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 5), "7.ics");
  EXPECT_EQ((name.size() - 5) % 2, 0u);
}

}  // namespace
