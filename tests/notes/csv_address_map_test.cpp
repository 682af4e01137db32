/*
 * Checks the CSV map from names to addresses. ParseCsvAddressMap turns raw bytes into a map whose
 * keys are lower-cased names, and reads bytes that are not UTF-8 through the ANSI code page it is
 * given. ReadCsvAddressMap adds the step of opening the file, and LoadCsvAddressMap stores the
 * outcome in ConversionSettings. Parsing stops at the first refused line: the entries read before
 * it stay, and the not-valid message is reported. A file that cannot be opened gives its own
 * message.
 */
#include "notes/csv_address_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/conversion_settings.h"
#include "tests/support/temp_dir.h"

namespace {

using Map = std::map<std::string, std::string>;
// The expected messages come from the library's own constants, so the tests compare against
// whatever text it reports.
const std::string kNotValid(notes::kCsvNotValidMessage);
const std::string kCannotOpen(notes::kCsvCannotOpenMessage);

TEST(CsvAddressMap, ParsesLines) {
  struct Case {
    const char* what;
    std::string bytes;
    Map map;
    std::string message;
  };
  const Case cases[] = {
      {"empty file", "", {}, ""},
      {"plain line", "Jane Roe,jane@x.org", {{"jane roe", "jane@x.org"}}, ""},
      {"final line break", "Jane Roe,jane@x.org\n", {{"jane roe", "jane@x.org"}}, ""},
      {"CRLF lines", "A,a@x.org\r\nB,b@x.org\r\n", {{"a", "a@x.org"}, {"b", "b@x.org"}}, ""},
      {"quoted fields", "\"Jane Roe\",\"jane@x.org\"\n", {{"jane roe", "jane@x.org"}}, ""},
      {"quoted name padded", "\"  Jane Roe  \",jane@x.org", {{"jane roe", "jane@x.org"}}, ""},
      {"plain name padded, value quoted",
       "  Jane Roe  , \"jane@x.org\"",
       {{"jane roe", "jane@x.org"}},
       ""},
      {"extra commas around the value", "Jane,,jane@x.org,,", {{"jane", "jane@x.org"}}, ""},
      {"only the first comma splits", "Roe, Jane,jr@x.org", {{"roe", "Jane,jr@x.org"}}, ""},
      {"later line replaces", "Jane,old@x.org\nJANE,new@x.org", {{"jane", "new@x.org"}}, ""},
      {"quote never closed is ignored", "\"Jane Roe,jane@x.org\nB,b@x.org", {{"b", "b@x.org"}}, ""},
      {"lone quote is ignored", "\"\nB,b@x.org", {{"b", "b@x.org"}}, ""},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBFJane,j@x.org", {{"jane", "j@x.org"}}, ""},
      {"UTF-8 name", "\xC3\x89mile Zola,ez@x.org", {{"\xC3\xA9mile zola", "ez@x.org"}}, ""},
      {"ANSI name", "M\xFCller,m@x.org", {{"m\xC3\xBCller", "m@x.org"}}, ""},
      // Not valid: the entries before the refused line stay.
      {"line without comma", "A,a@x.org\nno comma here\nB,b@x.org", {{"a", "a@x.org"}}, kNotValid},
      {"blank line in the middle", "A,a@x.org\n\nB,b@x.org\n", {{"a", "a@x.org"}}, kNotValid},
      {"blank CRLF line", "A,a@x.org\r\n\r\nB,b@x.org", {{"a", "a@x.org"}}, kNotValid},
      {"blank first line", "\nA,a@x.org", {}, kNotValid},
      {"white space only", "   \n", {}, kNotValid},
  };
  // The ANSI case relies on this code page: the lone byte in "M\xFCller" is not valid UTF-8, so it
  // is read in windows-1252 and the key comes back in UTF-8.
  sys::CodePage ansi("windows-1252");
  for (const auto& c : cases) {
    notes::CsvAddressMapResult result = notes::ParseCsvAddressMap(c.bytes, ansi);
    EXPECT_EQ(result.map, c.map) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    // ok() must agree with the message, so a caller may test either one.
    EXPECT_EQ(result.ok(), c.message.empty()) << c.what;
  }
}

// Lower-casing reaches two-byte UTF-8 letters as well as ASCII, and a byte that belongs to no
// valid sequence passes through unchanged.
TEST(CsvAddressMap, KeysAreLowerCase) {
  EXPECT_EQ(notes::CsvAddressMapKey("Jane ROE"), "jane roe");
  EXPECT_EQ(notes::CsvAddressMapKey("\xC3\x96STLUND"), "\xC3\xB6stlund");  // Östlund
  EXPECT_EQ(notes::CsvAddressMapKey("\xD0\x96UKOV"), "\xD0\xB6ukov");      // Zhukov
  EXPECT_EQ(notes::CsvAddressMapKey("A\xFF"
                                    "B"),
            "a\xFF"
            "b");  // stray byte kept
}

// A missing file, a directory and an empty path all give the cannot-open message. A default
// CodePage is enough here because every file written holds only ASCII.
TEST(CsvAddressMap, FilesThatCannotBeOpened) {
  testing_support::ScratchDir dir;
  sys::CodePage ansi;
  EXPECT_EQ(notes::ReadCsvAddressMap(dir / "missing.csv", ansi).message, kCannotOpen);
  EXPECT_EQ(notes::ReadCsvAddressMap(dir.Path(), ansi).message, kCannotOpen);
  EXPECT_EQ(notes::ReadCsvAddressMap("", ansi).message, kCannotOpen);

  // Quoted fields and a CRLF ending read from a file give the same entry as ParseCsvAddressMap
  // gives for the same bytes.
  testing_support::WriteFileBytes(dir / "ok.csv", "\"Jane Roe\",\"jane@x.org\"\r\n");
  notes::CsvAddressMapResult read = notes::ReadCsvAddressMap(dir / "ok.csv", ansi);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.map, (Map{{"jane roe", "jane@x.org"}}));
}

// LoadCsvAddressMap returns the message and also sets UseCsvAddressMap and CsvAddressMap on the
// settings passed in.
TEST(CsvAddressMap, LoadingFillsTheSettings) {
  testing_support::ScratchDir dir;
  testing_support::WriteFileBytes(dir / "good.csv", "A,a@x.org\n");
  testing_support::WriteFileBytes(dir / "bad.csv", "B,b@x.org\nbroken\nC,c@x.org\n");

  app::ConversionSettings settings;
  // A file that cannot be opened leaves UseCsvAddressMap at 0.
  EXPECT_EQ(notes::LoadCsvAddressMap(dir / "missing.csv", settings), kCannotOpen);
  EXPECT_EQ(settings.UseCsvAddressMap, 0);

  // A not-valid file still turns the map on, with only the entries before the broken line. B
  // stays; C comes after "broken" and is dropped.
  EXPECT_EQ(notes::LoadCsvAddressMap(dir / "bad.csv", settings), kNotValid);
  EXPECT_EQ(settings.UseCsvAddressMap, 1);
  EXPECT_EQ(settings.CsvAddressMap, (Map{{"b", "b@x.org"}}));

  // A second attempt with a good file does not keep the first file's entries.
  EXPECT_EQ(notes::LoadCsvAddressMap(dir / "good.csv", settings), "");
  EXPECT_EQ(settings.CsvAddressMap, (Map{{"a", "a@x.org"}}));
}

}  // namespace
