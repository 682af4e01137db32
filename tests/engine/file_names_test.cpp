/*
 * Table-driven checks of file name cleaning: forbidden and control characters each become a blank,
 * invalid UTF-8 becomes replacement characters, device names get an "_" after the stem, and names
 * are capped at 255 bytes while the index and extension are kept.
 */
#include "engine/file_names.h"

#include <gtest/gtest.h>

namespace {

// Each forbidden character maps to exactly one blank, so "Re: a/b?" keeps its eight characters;
// dots alone and the empty string pass through unchanged.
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
      // Control characters: no terminal escape sequence survives.
      {"\x1b[31mRed\x1b[0m", " [31mRed [0m"},
      {"\x1b]0;title\x07tab\tdel\x7f", " ]0;title tab del "},
      {"csi\xC2\x9B"
       "2J",
       "csi 2J"},  // the one-character CSI of C1
      // Invalid UTF-8 becomes U+FFFD, byte by byte; an overlong "/" is
      // never decoded into a separator.
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"x\xC0\xAFy", "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC"},
  };
  // Streaming c.in into the failure message identifies which row failed.
  for (const auto& c : cases) EXPECT_EQ(engine::CleanFileName(c.in), c.out) << c.in;
}

// Empty or dot-only names become "_", and separators become blanks, so "../../etc" stays one
// harmless component; names longer than 255 bytes are cut to 255.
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
      // Device names, in any case and before any extension, get "_".
      {"con", "con_"},
      {"CON", "CON_"},
      {"Nul.txt", "Nul_.txt"},
      {"aux.tar.gz", "aux_.tar.gz"},
      {"prn", "prn_"},
      {"com1", "com1_"},
      {"LPT9.log", "LPT9_.log"},
      {"con .txt", "con _.txt"},
      {"aux:", "aux _"},
      {"com0", "com0"},
      {"com10", "com10"},
      {"console", "console"},
      {".con", ".con"},
      {"con." + std::string(251, 'x'), "con_." + std::string(250, 'x')},
  };
  // The last row shows the limit holding after the device mark: "con." plus 251 x is 255 bytes,
  // the added "_" would make 256, so one x is dropped.
  for (const auto& c : cases) EXPECT_EQ(engine::SafeDirectoryName(c.in), c.out) << c.in;
}

TEST(OutputFileName, KeepsIndexAndExtensionWhenTheNameIsTooLong) {
  // Name, index and extension are joined with nothing in between.
  EXPECT_EQ(engine::OutputFileName("Hello[Ann Lee]", 4, ".eml"), "Hello[Ann Lee]4.eml");
  // 400 + 2 + 9 = 411 bytes is cut to 255 by shortening only the name, to 244 "a"s, so the last 11
  // bytes are still "12_task.eml".
  std::string name = engine::OutputFileName(std::string(400, 'a'), 12, "_task.eml");
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 11), "12_task.eml");
  // A two-byte character is never cut in half.
  std::string umlauts;
  // 200 copies of a two-byte character make 400 bytes; the cut must fall on a character boundary,
  // so the bytes before "7.ics" come to an even count.
  for (int i = 0; i < 200; ++i) umlauts += "\xC3\xBC";
  name = engine::OutputFileName(umlauts, 7, ".ics");
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 5), "7.ics");
  EXPECT_EQ((name.size() - 5) % 2, 0u);
}

// The device check applies to the stem after the index is added: "com" + 4 becomes "com4", which
// gets "_", while "con4" is not a device name and stays as it is.
TEST(OutputFileName, IsNeverADeviceNameNorHoldsControlCharacters) {
  const struct {
    std::string name;
    unsigned long long index;
    std::string extension;
    std::string out;
  } cases[] = {
      {"com", 4, ".eml", "com4_.eml"},
      {"LPT", 1, ".txt", "LPT1_.txt"},
      {"nul.", 3, ".vcf", "nul_.3.vcf"},
      {"con", 4, ".eml", "con4.eml"},
      {"com", 4, "_task.eml", "com4_task.eml"},
      {"\x1b]0;title\x07", 2, ".ics", " ]0;title 2.ics"},
      {"con." + std::string(400, 'a'), 7, ".ics", "con_." + std::string(245, 'a') + "7.ics"},
  };
  // In the last row, 255 minus "con_." (5 bytes) minus "7.ics" (5 bytes) leaves 245 "a"s.
  for (const auto& c : cases)
    EXPECT_EQ(engine::OutputFileName(c.name, c.index, c.extension), c.out) << c.name;
}

}  // namespace
