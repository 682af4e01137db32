// Base64 content coding: RFC 4648 vectors, padding, line lengths, estimates,
// decoding rules and bounded output.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mime/mime_code_base64.h"
#include "tests/mime/test_util.h"

namespace {

using mime_test::Base64;

// Pairs a plain input with its expected encoding without line breaks. Both are NUL-terminated
// strings, so the table cannot hold inputs with zero bytes; the zero-byte padding cases below are
// built with explicit lengths instead.
struct Vector {
  const char* plain;
  const char* encoded;
};
// RFC 4648 section 10.
constexpr Vector kRfc4648[] = {{"", ""},
                               {"f", "Zg=="},
                               {"fo", "Zm8="},
                               {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="},
                               {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"}};

// Passing false asks for output without line breaks, so each vector must match exactly, with no
// CRLF at the end.
TEST(Base64, Rfc4648VectorsWithoutLineBreaks) {
  for (const Vector& v : kRfc4648) EXPECT_EQ(Base64(v.plain, false), v.encoded) << v.plain;
}

TEST(Base64, Rfc4648VectorsWithLineBreaksEndInCrLf) {
  for (const Vector& v : kRfc4648) {
    // With line breaks even a short encoding ends in CRLF, but empty input stays empty because no
    // line is opened for zero bytes.
    const std::string expected = *v.encoded ? std::string(v.encoded) + "\r\n" : "";
    EXPECT_EQ(Base64(v.plain), expected) << v.plain;
  }
}

TEST(Base64, EveryPaddingCase) {
  // The lengths are given explicitly because a "\0" literal alone would read as empty. One input
  // byte gives two characters and "==", two bytes give three and "=", and three give four with no
  // padding.
  EXPECT_EQ(Base64(std::string("\0", 1), false), "AA==");
  EXPECT_EQ(Base64(std::string("\0\0", 2), false), "AAA=");
  EXPECT_EQ(Base64(std::string("\0\0\0", 3), false), "AAAA");
  EXPECT_EQ(Base64("\xff", false), "/w==");
  EXPECT_EQ(Base64("\xff\xff", false), "//8=");
  EXPECT_EQ(Base64("\xff\xff\xff", false), "////");
  // This case reaches both characters outside the letters and digits: 0xfb 0xff splits into 111110
  // (62, '+'), 111111 (63, '/') and 111100 (60, '8'), and one '=' pads the group.
  EXPECT_EQ(Base64("\xfb\xff", false), "+/8=");
}

// 57 bytes are 19 groups of three, which encode to 76 characters, exactly one full line. The CRLF
// makes 78, and no '=' appears because 57 is a multiple of 3.
TEST(Base64, FiftySevenBytesMakeExactlyOneLine) {
  const std::string out = Base64(std::string(57, 'a'));
  ASSERT_EQ(out.size(), 78u);
  EXPECT_EQ(out.substr(76), "\r\n");
  EXPECT_EQ(out.find('\r'), 76u);
  EXPECT_EQ(out.find('='), std::string::npos);
}

TEST(Base64, FiftyEightBytesAddALineOfFourEndingInPadding) {
  // The first 57 'a's fill one 76-character line, and the 58th 'a' (0x61) alone becomes "YQ==" on
  // a second line.
  const std::string out = Base64(std::string(58, 'a'));
  const auto lines = mime_test::Lines(out);
  ASSERT_EQ(lines.size(), 3u);  // two lines and the empty rest after the last CRLF
  EXPECT_EQ(lines[0].size(), 76u);
  EXPECT_EQ(lines[1], "YQ==");
  EXPECT_EQ(lines[2], "");
}

TEST(Base64, EveryLineHasSeventySixCharactersButTheLast) {
  // The lengths sit around the 57-byte line boundary (56, 57, 58), around two lines (114 = 2 ×
  // 57), and include longer inputs.
  for (std::size_t n : {1u, 56u, 57u, 58u, 113u, 114u, 115u, 1000u, 5700u}) {
    const std::string out = Base64(std::string(n, '\x5a'));
    const auto lines = mime_test::Lines(out);
    ASSERT_EQ(lines.back(), "") << n;
    // Every line before the last text line must be full; the last text line and the empty rest
    // after the final CRLF are left out of this loop.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u) << n;
    EXPECT_LE(lines[lines.size() - 2].size(), 76u);
    // The expected size is (n+2)/3*4 characters plus 2 for each started line of 76. For n = 58: 80
    // characters on (80+75)/76 = 2 lines, so 84 bytes.
    EXPECT_EQ(out.size(), (n + 2) / 3 * 4 + ((n + 2) / 3 * 4 + 75) / 76 * 2) << n;
  }
}

TEST(Base64, EstimateFollowsTheFormulaAndCoversTheOutput) {
  mime::CMimeCodeBase64 coder;
  for (std::size_t n = 0; n < 700; ++n) {
    const std::string input(n, 'q');
    coder.SetLineBreaks(true);
    // The input is set again after each change of line-break mode, so each estimate read below
    // belongs to the mode just chosen.
    coder.SetInput(input, true);
    const std::size_t e = (n + 2) / 3 * 4;
    // The estimate always reserves one CRLF more than the full lines. For n = 57, e = 76 gives 76
    // + 2 + 2 = 80, while the output is 78, so the estimate may exceed the output but must cover
    // it.
    EXPECT_EQ(coder.GetEncodeLength(), e + e / 76 * 2 + 2);
    EXPECT_LE(mime_test::EncodedSizeWithRoom(coder, input), coder.GetEncodeLength());
    coder.SetLineBreaks(false);
    coder.SetInput(input, true);
    // Without line breaks the estimate is exact: e characters and nothing more.
    EXPECT_EQ(coder.GetEncodeLength(), e);
    EXPECT_EQ(mime_test::EncodedSizeWithRoom(coder, input), e);
  }
}

TEST(Base64, DecodesTheVectorsAndSkipsLineBreaks) {
  mime::CMimeCodeBase64 coder;
  // One coder serves every vector, so each decode must not depend on what the previous one left
  // behind.
  for (const Vector& v : kRfc4648) EXPECT_EQ(mime_test::Decode(coder, v.encoded), v.plain);
  EXPECT_EQ(mime_test::Decode(coder, "Zm9v\r\nYmFy\r\n"), "foobar");
  // A lone CR or LF is skipped anywhere, even in the middle of a four-character group.
  EXPECT_EQ(mime_test::Decode(coder, "Zm\n9vYm\rFy"), "foobar");
}

TEST(Base64, DecodingStopsAtPaddingOrAForeignCharacter) {
  mime::CMimeCodeBase64 coder;
  // Padding ends decoding: the "Zm9v" after "Zg==" is not read.
  EXPECT_EQ(mime_test::Decode(coder, "Zg==Zm9v"), "f");
  // A space is a foreign character that stops decoding; the whole group before it is still
  // written.
  EXPECT_EQ(mime_test::Decode(coder, "Zm9v Zm9v"), "foo");
  EXPECT_EQ(mime_test::Decode(coder, "Zm9v*YmFy"), "foo");
  EXPECT_EQ(mime_test::Decode(coder, "Z"), "");  // one character holds no whole byte
  // The trailing "Y" holds only six bits, so like the lone "Z" it adds no byte.
  EXPECT_EQ(mime_test::Decode(coder, "Zm9vY"), "foo");
  coder.SetInput("abcdefgh", false);
  // The decode estimate for 8 characters is 8 × 3 / 4 = 6 bytes plus 2 spare, so 8.
  EXPECT_EQ(coder.GetDecodeLength(), 8u * 3 / 4 + 2);
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string all;
  // The input holds all 256 byte values, including zero and the high bytes.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  mime::CMimeCodeBase64 coder;
  for (bool breaks : {true, false}) {
    coder.SetLineBreaks(breaks);
    const std::string encoded = mime_test::Encode(coder, all);
    EXPECT_EQ(mime_test::Decode(coder, encoded), all);
  }
}

TEST(Base64, RandomInputsRoundTrip) {
  // A fixed seed keeps the random inputs the same on every run.
  std::mt19937 rng(4648);
  mime::CMimeCodeBase64 coder;
  for (int i = 0; i < 400; ++i) {
    // Lengths run from 0 to 1999 bytes.
    std::string input(rng() % 2000, '\0');
    for (char& c : input) c = static_cast<char>(rng());
    // Odd and even rounds alternate between the modes with and without line breaks.
    coder.SetLineBreaks(i % 2);
    EXPECT_EQ(mime_test::Decode(coder, mime_test::Encode(coder, input)), input);
  }
}

// Many whole lines (the vector path where the processor has one) are the
// unbroken encoding cut into lines, also when the room ends inside them.
TEST(Base64, WholeLinesAreTheUnbrokenEncodingCutIntoLines) {
  std::mt19937 rng(2045);
  // 57 × 40 bytes give 40 full lines; one byte more adds a short line of four characters; 57 × 3 +
  // 56 ends with a last line short of full.
  for (std::size_t n : {57u * 40, 57u * 40 + 1, 57u * 3 + 56}) {
    std::string input(n, '\0');
    for (char& c : input) c = static_cast<char>(rng());
    // EncodeBlock writes the encoding without line breaks into a buffer sized by EncodedSize, and
    // that encoding serves as the reference here.
    std::string unbroken(mime::CMimeCodeBase64::EncodedSize(n), '\0');
    mime::CMimeCodeBase64::EncodeBlock(reinterpret_cast<const unsigned char*>(input.data()), n,
                                       reinterpret_cast<unsigned char*>(unbroken.data()));
    std::string expected;
    // Each 76-character piece is followed by CRLF, and the last piece may be shorter.
    for (std::size_t at = 0; at < unbroken.size(); at += 76)
      expected += unbroken.substr(at, 76) + "\r\n";
    mime::CMimeCodeBase64 coder;
    coder.SetInput(input, true);
    EXPECT_EQ(mime_test::Encode(coder, input), expected) << n;
    // The room ends exactly after the seventh CRLF, one character into the eighth line, between a
    // CR and its LF, and in the middle of a later line.
    for (std::size_t cap : {78u * 7, 78u * 7 + 1, 78u * 7 - 1, 78u * 20 + 40}) {
      // Four '#' guard bytes past the room reveal any write beyond it.
      std::vector<unsigned char> out(cap + 4, '#');
      // The same coder encodes again without a new SetInput, so each Encode call must start over
      // from the beginning of the input.
      const std::size_t written = coder.Encode(out.data(), cap);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), written), expected.substr(0, cap))
          << n << " " << cap;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + cap, 4), "####")
          << n << " " << cap;
    }
  }
}

TEST(Base64, TooLittleRoomGivesThePrefixThatFits) {
  const std::string input =
      "The quick brown fox jumps over the lazy dog, twice: the quick brown fox!";
  for (bool breaks : {true, false}) {
    const std::string full = Base64(input, breaks);
    mime::CMimeCodeBase64 coder;
    coder.SetLineBreaks(breaks);
    coder.SetInput(input, true);
    // Every room from nothing up to the full output is tried.
    for (std::size_t cap = 0; cap <= full.size(); ++cap) {
      std::vector<unsigned char> out(cap + 4, '#');
      const std::size_t n = coder.Encode(out.data(), cap);
      // The coder fills all the room it is given, cutting inside a group or a line break if
      // needed; it never stops short.
      EXPECT_EQ(n, cap);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), full.substr(0, n));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + cap, 4), "####");
    }
  }
}

// LF line breaks give the CR LF output without its CRs, the estimate
// covers it, and too little room gives the prefix that fits.
TEST(Base64, LfLineBreaksAreTheCrLfOutputWithoutItsCrs) {
  for (std::size_t n : {0u, 1u, 56u, 57u, 58u, 114u, 115u, 1000u}) {
    std::string input(n, '\0');
    // The pattern i*37+11 gives varied byte values that repeat across runs.
    for (std::size_t i = 0; i < n; ++i) input[i] = static_cast<char>(i * 37 + 11);
    std::string expected = Base64(input);
    // std::erase removes every CR, so what remains is the expected LF-only output.
    std::erase(expected, '\r');
    mime::CMimeCodeBase64 coder;
    coder.SetLfLineBreaks(true);
    coder.SetInput(input, true);
    EXPECT_EQ(mime_test::Encode(coder, input), expected) << n;
    // The estimate need only be at least the output, which is shorter here than with CRLF.
    EXPECT_GE(coder.GetEncodeLength(), expected.size()) << n;
    // The capped-room loop runs only for inputs of up to 115 bytes.
    for (std::size_t cap = 0; cap <= expected.size() && n <= 115; ++cap) {
      std::vector<unsigned char> out(cap + 4, '#');
      const std::size_t written = coder.Encode(out.data(), cap);
      ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()), written), expected.substr(0, cap))
          << n;
      ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()) + cap, 4), "####") << n;
    }
  }
}

TEST(Base64, DecodingIntoTooLittleRoomStaysInside) {
  mime::CMimeCodeBase64 coder;
  // "Zm9vYmFyYmF6" decodes to "foobarbaz", which is 9 bytes.
  coder.SetInput("Zm9vYmFyYmF6", false);
  for (std::size_t cap = 0; cap <= 9; ++cap) {
    std::vector<unsigned char> out(cap + 2, '#');
    const std::size_t n = coder.Decode(out.data(), cap);
    // The decoder writes exactly as many bytes as fit, cutting a decoded group in the middle if it
    // must.
    EXPECT_EQ(n, std::min<std::size_t>(cap, 9));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n),
              std::string("foobarbaz").substr(0, n));
    EXPECT_EQ(out[cap], '#');
  }
}

}  // namespace
