/*
 * Tests the UTF-8 and UTF-16LE helpers. It covers encoding with surrogate pairs and U+FFFD for bad
 * bytes, the ASCII check, counting code units, and rejection of overlong, surrogate and cut UTF-8.
 * It also checks decoding that stops at the first zero unit, and Utf16LeFile, which writes a byte
 * order mark only when it creates the file and otherwise appends.
 */
#include "sys/utf16.h"

#include <gtest/gtest.h>

#include "sys/utf16_file.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Utf16, EncodesLittleEndianWithSurrogates) {
  EXPECT_EQ(sys::Utf8ToUtf16LE("A\r\n"), std::string("A\0\r\0\n\0", 6));
  EXPECT_EQ(sys::Utf8ToUtf16LE("\xC3\xBC"), std::string("\xFC\0", 2));
  // U+1F600 minus 0x10000 is 0xF600, giving the high unit 0xD83D and the low unit 0xDE00, stored
  // low byte first.
  EXPECT_EQ(sys::Utf8ToUtf16LE("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));
  // The invalid byte becomes U+FFFD, stored as FD FF.
  EXPECT_EQ(sys::Utf8ToUtf16LE("\xFF"), std::string("\xFD\xFF", 2));
}

// A byte of 0x80 or above anywhere, also inside or after the words read
// eight bytes at a time.
TEST(Utf16, TellsAsciiFromNonAscii) {
  // Sizes up to 19 cover texts shorter than one eight-byte word, whole words and a tail, with the
  // high byte placed at every position; 0x7F is the largest ASCII byte.
  for (size_t size = 0; size < 20; ++size) {
    const std::string ascii(size, '\x7F');
    EXPECT_TRUE(sys::IsAscii(ascii)) << size;
    for (size_t at = 0; at < size; ++at) {
      std::string text = ascii;
      text[at] = '\x80';
      EXPECT_FALSE(sys::IsAscii(text)) << size << " " << at;
    }
  }
}

TEST(Utf16, CountsCodeUnits) {
  EXPECT_EQ(sys::Utf16Length(""), 0u);
  EXPECT_EQ(sys::Utf16Length("ab\xC3\xBC"), 3u);
  EXPECT_EQ(sys::Utf16Length("\xF0\x9F\x98\x80"), 2u);
}

TEST(Utf16, RejectsOverlongAndSurrogateSequences) {
  EXPECT_EQ(sys::Utf8SequenceLength("\xC0\xAF", 0), 0u);      // overlong "/"
  EXPECT_EQ(sys::Utf8SequenceLength("\xED\xA0\x80", 0), 0u);  // encoded surrogate
  EXPECT_EQ(sys::Utf8SequenceLength("\xE2\x82", 0), 0u);      // cut short
  // Both bytes of the overlong pair are replaced separately, giving two three-byte U+FFFD
  // sequences between "a" and "z".
  EXPECT_EQ(sys::SanitizeUtf8("a\xC0\xAFz"), "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(Utf16LeFile, NewFileHasByteOrderMarkAndAppendAddsNone) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "f.txt";
  {
    sys::Utf16LeFile file;
    ASSERT_TRUE(file.Open(path, true));
    EXPECT_TRUE(file.Write("a"));
  }
  {
    sys::Utf16LeFile file;
    // Opening the existing file again the same way appends after "a" without writing a second byte
    // order mark.
    ASSERT_TRUE(file.Open(path, true));
    EXPECT_TRUE(file.Write("b"));
  }
  EXPECT_EQ(testing_support::ReadFileBytes(path), std::string("\xFF\xFE"
                                                              "a\0b\0",
                                                              6));
}

TEST(Utf16LeFile, ReportsAFileThatCannotBeCreated) {
  sys::Utf16LeFile file;
  EXPECT_FALSE(file.Open("/nonexistent-dir/x/f.txt", true));
  // After a failed Open, Write reports failure as well.
  EXPECT_FALSE(file.Write("lost"));
}

TEST(Utf16LeToUtf8, DecodesUpToTheFirstZeroUnit) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("H\0i\0", 4), "Hi"},
      {std::string("H\0\0\0i\0", 6), "H"},
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\x3D\xD8", 2), "\xEF\xBF\xBD"},              // a lone high surrogate
      {std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},              // a lone low surrogate
      {std::string("A\0B", 3), "A\xEF\xBF\xBD"},                 // an odd last byte is half a unit
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(sys::Utf16LeToUtf8(bytes), text);
}

}  // namespace
