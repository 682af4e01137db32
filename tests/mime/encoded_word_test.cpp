// Encoded words: 'B' and 'Q' forms, their word limits, estimates and the
// decoding of whole header values.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mime/mime_encoded_word.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CMimeEncodedWord;

// Each call uses a fresh coder with its letter and charset set before anything is encoded.
std::string Word(char letter, const std::string& charset, const std::string& input) {
  CMimeEncodedWord coder;
  coder.SetEncoding(letter, charset);
  return mime_test::Encode(coder, input);
}

std::string DecodeWords(const std::string& input, std::string* charset = nullptr) {
  CMimeEncodedWord coder;
  const std::string out = mime_test::Decode(coder, input);
  // The charset is read after decoding, so it reflects the words just decoded.
  if (charset) *charset = coder.GetCharset();
  return out;
}

TEST(EncodedWord, BForm) {
  EXPECT_EQ(Word('B', "utf-8", "\xc3\xa9t\xc3\xa9"), "=?utf-8?B?w6l0w6k=?=");
  // A lower-case letter is accepted, but the word is written with an upper-case 'B'.
  EXPECT_EQ(Word('b', "utf-8", "f"), "=?utf-8?B?Zg==?=");
}

TEST(EncodedWord, FiveCharacterCharsetCarriesAtMostFortyFiveBytesPerBWord) {
  const std::string input(100, '\xe9');
  const std::string out = Word('B', "UTF-8", input);
  const std::string b45 = mime_test::Base64(input.substr(0, 45), false);
  const std::string b10 = mime_test::Base64(input.substr(0, 10), false);
  // Here 100 bytes split as 45 + 45 + 10. The 45 bytes encode to 60 characters, and with the
  // 10-character opening and the closing "?=" a word has 72 characters.
  EXPECT_EQ(out, "=?UTF-8?B?" + b45 + "?= =?UTF-8?B?" + b45 + "?= =?UTF-8?B?" + b10 + "?=");
  EXPECT_EQ(("=?UTF-8?B?" + b45 + "?=").size(), 72u);
}

TEST(EncodedWord, BWordLimitFollowsTheCharsetLength) {
  for (std::size_t k = 1; k <= 60; ++k) {
    const std::string charset(k, 'c');
    const std::string out = Word('B', charset, std::string(500, 'z'));
    // The payload room is 68 − k characters, rounded down to whole groups of four and then counted
    // as three bytes each. For k = 5: 63 / 4 = 15 groups, so 45 bytes.
    const std::size_t per_word = (68 - k) / 4 * 3;
    const std::string first = out.substr(0, out.find(' '));
    EXPECT_EQ(first.size(), k + 7 + per_word / 3 * 4) << k;
    // Even at k = 60 the room is (68 − 60) / 4 × 3 = 6 bytes, and the word has 60 + 7 + 8 = 75
    // characters.
    EXPECT_LE(first.size(), 75u) << k;
  }
}

TEST(EncodedWord, QForm) {
  // In the Q form the space, '=', '?', '_' and non-ASCII bytes are all written as =XX.
  EXPECT_EQ(Word('Q', "utf-8", "a b=c?d_e\xc3\xa9"), "=?utf-8?Q?a=20b=3Dc=3Fd=5Fe=C3=A9?=");
  EXPECT_EQ(Word('q', "x", "\r\n"), "=?x?Q?=0D=0A?=");
}

TEST(EncodedWord, QWordsCloseBeforeSixtyEightMinusTheCharsetLength) {
  const std::string a70(70, 'a');
  // With "utf-8" (5 characters) the payload room is 68 − 5 = 63 characters, so 63 'a's fill the
  // first word.
  EXPECT_EQ(Word('Q', "utf-8", a70),
            "=?utf-8?Q?" + std::string(63, 'a') + "?= =?utf-8?Q?" + std::string(7, 'a') + "?=");
  // After 61 'a's the three-character escape =C3 would reach 64, so it starts a new word; in the
  // next case, with 60 'a's, it ends exactly at 63.
  EXPECT_EQ(Word('Q', "utf-8", std::string(61, 'a') + "\xc3\xa9"),
            "=?utf-8?Q?" + std::string(61, 'a') + "?= =?utf-8?Q?=C3=A9?=");
  EXPECT_EQ(Word('Q', "utf-8", std::string(60, 'a') + "\xc3"),
            "=?utf-8?Q?" + std::string(60, 'a') + "=C3?=");
}

TEST(EncodedWord, WithoutCharsetTheInputIsCopied) {
  // Without a charset no word is made and the bytes are copied as they are.
  EXPECT_EQ(Word('B', "", "pl\xc3\xa4in"), "pl\xc3\xa4in");
  EXPECT_EQ(Word('Q', "", ""), "");
}

TEST(EncodedWord, EmptyInputGivesOneEmptyWord) {
  EXPECT_EQ(Word('B', "utf-8", ""),
            "=?utf-8?B?"
            "?=");
  EXPECT_EQ(Word('Q', "utf-8", ""),
            "=?utf-8?Q?"
            "?=");
}

TEST(EncodedWord, EstimateFollowsTheFormulaAndCoversTheOutput) {
  CMimeEncodedWord coder;
  coder.SetEncoding('B', "UTF-8");
  const std::string input(100, '\xe9');
  coder.SetInput(input, true);
  // The 100 bytes encode to 136 characters, and the formula allows 16 characters for each of
  // 136/59+1 = 3 words, 184 in all.
  EXPECT_EQ(coder.GetEncodeLength(), 136u + 16 * (136 / 59 + 1));

  std::mt19937 rng(2047);
  for (int i = 0; i < 3000; ++i) {
    std::string in(rng() % 300, '\0');
    // Odd rounds use random bytes, and even rounds use only the ASCII letters a to c.
    for (char& c : in) c = static_cast<char>(i % 2 ? rng() : 'a' + rng() % 3);
    const std::string charset(1 + rng() % 80, 'c');  // also names too long for any text
    // Two rounds out of three use 'B' and the third uses 'Q'.
    coder.SetEncoding(i % 3 ? 'B' : 'Q', charset);
    coder.SetInput(in, true);
    EXPECT_LE(mime_test::EncodedSizeWithRoom(coder, in), coder.GetEncodeLength()) << charset.size();
  }
}

TEST(EncodedWord, DecodesWordsAndTakesTheFirstCharset) {
  std::string charset;
  EXPECT_EQ(DecodeWords("=?utf-8?B?w6k=?=", &charset), "\xc3\xa9");
  EXPECT_EQ(charset, "utf-8");
  // Only the charset of the first word is reported, even though a later word names another one.
  EXPECT_EQ(DecodeWords("=?iso-8859-1?Q?caf=E9?= =?utf-8?B?w6k=?=", &charset), "caf\xe9\xc3\xa9");
  EXPECT_EQ(charset, "iso-8859-1");
  EXPECT_EQ(DecodeWords("=?utf-8?b?w6k=?= =?utf-8?q?a=20b?="),
            "\xc3\xa9"
            "a b");
  // In the Q form '_' decodes to a space.
  EXPECT_EQ(DecodeWords("=?utf-8?Q?Quarterly_n=C3=BCmbers?="), "Quarterly n\xc3\xbcmbers");
}

TEST(EncodedWord, WhiteSpaceOnlyBetweenTwoWordsIsDropped) {
  // White space between two encoded words is dropped, whether blanks, tabs or a folded CRLF; next
  // to plain text it is kept.
  EXPECT_EQ(DecodeWords("=?utf-8?Q?a?=  \t =?utf-8?Q?b?="), "ab");
  EXPECT_EQ(DecodeWords("=?utf-8?Q?a?=\r\n =?utf-8?Q?b?="), "ab");
  EXPECT_EQ(DecodeWords("=?utf-8?Q?a?= x =?utf-8?Q?b?="), "a x b");
  EXPECT_EQ(DecodeWords("Hello =?utf-8?Q?W=C3=B6rld?= !"), "Hello W\xc3\xb6rld !");
  // Leading and trailing blanks around a lone word are kept.
  EXPECT_EQ(DecodeWords("  =?utf-8?Q?a?=  "), "  a  ");
}

TEST(EncodedWord, MalformedWordsArePlainText) {
  std::string charset = "unchanged";
  EXPECT_EQ(DecodeWords("=?utf-8?X?abc?=", &charset), "=?utf-8?X?abc?=");
  // The caller's string is overwritten with the empty charset, because no valid word was decoded.
  EXPECT_EQ(charset, "");
  EXPECT_EQ(DecodeWords("=?nope"), "=?nope");
  EXPECT_EQ(DecodeWords("a =?"), "a =?");
  EXPECT_EQ(DecodeWords("=?utf-8?Q?abc"), "abc");  // no "?=": the word runs to the end
  // A word with an empty payload and no closing "?=" decodes to nothing.
  EXPECT_EQ(DecodeWords("=?x?B?"), "");
}

TEST(EncodedWord, DecodeOfEveryEncodeGivesTheInput) {
  std::mt19937 rng(2231);
  for (int i = 0; i < 2000; ++i) {
    std::string in(rng() % 400, '\0');
    // Even rounds draw from characters that the Q form must escape.
    for (char& c : in) c = static_cast<char>(i % 2 ? rng() : " a=?_\xe9"[rng() % 6]);
    // Every fifth round uses a charset of 40 to 79 characters, which leaves small payloads per
    // word.
    const std::string charset = i % 5 == 0 ? std::string(40 + rng() % 40, 'k') : "utf-8";
    std::string found;
    EXPECT_EQ(DecodeWords(Word(i % 3 ? 'B' : 'Q', charset, in), &found), in);
    // The decoded charset must be the one the words were written with.
    EXPECT_EQ(found, charset);
  }
}

TEST(EncodedWord, TooLittleRoomGivesThePrefixThatFits) {
  for (char letter : {'B', 'Q'}) {
    // 120 non-ASCII bytes force several words, and the ASCII tail follows them.
    const std::string input = std::string(120, '\xe9') + "tail";
    const std::string full = Word(letter, "utf-8", input);
    CMimeEncodedWord coder;
    coder.SetEncoding(letter, "utf-8");
    coder.SetInput(input, true);
    for (std::size_t cap = 0; cap <= full.size(); ++cap) {
      std::vector<unsigned char> out(cap + 4, '#');
      // As with the content coders, the room is filled completely and nothing is written past it.
      const std::size_t n = coder.Encode(out.data(), cap);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), full.substr(0, n));
      EXPECT_EQ(n, cap);
      EXPECT_EQ(out[cap], '#');
    }
  }
}

}  // namespace
