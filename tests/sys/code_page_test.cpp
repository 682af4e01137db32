#include "sys/code_page.h"

#include <gtest/gtest.h>

namespace {

struct CodePageCase {
  const char* code_page;
  std::string utf8;
  std::string ansi;
};

TEST(CodePage, ConvertsFromUtf8AndMarksWhatItCannotHold) {
  const CodePageCase cases[] = {
      {"windows-1252", "plain ASCII", "plain ASCII"},
      {"windows-1252", "M\xC3\xBCller \xE2\x82\xAC", "M\xFCller \x80"},  // ü and the euro sign
      {"windows-1252", "\xD0\x96ukov", "?ukov"},                         // Cyrillic Zhe
      {"windows-1252", "\xE6\x97\xA5\xE6\x9C\xAC", "??"},                // two CJK characters
      {"windows-1252", "\xF0\x9F\x98\x80!", "?!"},                       // emoji outside the BMP
      {"windows-1252", "bad \xFF byte", "bad ? byte"},                   // invalid UTF-8
      {"windows-1251", "\xD0\x96ukov", "\xC6ukov"},
  };
  for (const auto& c : cases) {
    sys::CodePage cp(c.code_page);
    EXPECT_EQ(cp.FromUtf8(c.utf8), c.ansi) << c.code_page << " " << c.utf8;
  }
}

TEST(CodePage, ConvertsBackToUtf8) {
  sys::CodePage cp("windows-1252");
  EXPECT_EQ(cp.ToUtf8("M\xFCller \x80"), "M\xC3\xBCller \xE2\x82\xAC");
  // 0x81 has no character in windows-1252.
  EXPECT_EQ(cp.ToUtf8("a\x81z"), "a?z");
}

TEST(CodePage, UnknownNameIsAClearError) {
  try {
    sys::CodePage cp("no-such-charset-42");
    FAIL() << "an unknown code page was accepted";
  } catch (const sys::UnknownCodePage& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-charset-42"), std::string::npos);
  }
}

// A message part's charset may take several bytes per character; invalid
// or cut sequences become U+FFFD and the rest still converts.
TEST(CharsetToUtf8, ConvertsWholeTextsOfAnyCharset) {
  const CodePageCase cases[] = {
      {"iso-8859-1", "Caf\xC3\xA9", "Caf\xE9"},
      {"Shift_JIS", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},  // two CJK characters
      {"UTF-16LE", "Hi\xE2\x82\xAC", std::string("H\0i\0\xAC\x20", 6)},
      {"utf-8", "a\xEF\xBF\xBDz", "a\xFFz"},      // an invalid byte
      {"Shift_JIS", "ok\xEF\xBF\xBD", "ok\x93"},  // a cut character
  };
  for (const auto& c : cases)
    EXPECT_EQ(sys::CharsetToUtf8(c.ansi, c.code_page), c.utf8) << c.code_page << " " << c.utf8;
  EXPECT_THROW(sys::CharsetToUtf8("x", "no-such-charset-42"), sys::UnknownCodePage);
}

}  // namespace
