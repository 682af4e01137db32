// Quoted-printable coding: literal and encoded bytes, blanks before line
// ends, the lone "." line, soft line breaks, header mode, estimates and
// decoding.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mime/mime_code_qp.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CMimeCodeQP;
using mime_test::QP;

std::string A(std::size_t n) { return std::string(n, 'a'); }

// The encoding rules one byte at a time, without the encoder's shortcuts.
std::string ReferenceQP(const std::string& in, bool body) {
  // out holds finished lines and line the current output line; break_at is the length of line just
  // after its last blank, the place a soft break may go, and 0 when there is none.
  std::string out, line;
  std::size_t break_at = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const bool blank = c == ' ' || c == '\t';
    // In body mode CR and LF each end the line on their own, so a lone LF also resets the
    // 75-column count; in header mode they fall through to the quoting rule below and become =0D
    // and =0A.
    if (body && (c == '\r' || c == '\n')) {
      out += line + static_cast<char>(c);
      line.clear();
      break_at = 0;
      continue;
    }
    bool quote;
    if (blank) {
      // A blank is encoded only as the last input byte or, in body mode, right before CR; so in
      // "two  \r\n" only the second blank becomes =20.
      quote = i + 1 == in.size() || (body && in[i + 1] == '\r');
    } else if (body && c == '.') {
      // The dot is encoded only with CRLF on both sides: i >= 2 keeps a dot in the first two bytes
      // literal, and i + 2 < size makes sure both following bytes exist before comparing.
      quote = i >= 2 && in.compare(i - 2, 2, "\r\n") == 0 && i + 2 < in.size() &&
              in.compare(i + 1, 2, "\r\n") == 0;
    } else {
      // Every other byte below '!' or above '~', and '=' itself, is encoded; header-mode CR and LF
      // land here too.
      quote = c < '!' || c > '~' || c == '=';
    }
    const std::size_t width = quote ? 3 : 1;
    // A soft break comes first when the next piece would pass 75 characters; 73 letters and then
    // '=' give 73 + 3 = 76, so the break goes before =3D.
    if (line.size() + width > 75) {
      // The break goes after the last blank if there was one, moving the text after it to the new
      // line; otherwise the whole line stays and only the new piece moves.
      const std::size_t keep = break_at != 0 ? break_at : line.size();
      out += line.substr(0, keep) + "=\r\n";
      line.erase(0, keep);
      break_at = 0;
    }
    if (quote) {
      line += '=';
      // Upper-case hex, high nibble first: 0xE9 gives =E9.
      line += "0123456789ABCDEF"[c >> 4];
      line += "0123456789ABCDEF"[c & 15];
    } else {
      // A blank in the first column sets no break point, so a blank and 80 letters break only at
      // column 75.
      if (blank && !line.empty()) break_at = line.size() + 1;
      line += static_cast<char>(c);
    }
  }
  // The last line is added without a soft break, whether or not the input ends with CRLF.
  return out + line;
}

// One =XX per byte outside '!'..'~' and for '=', so the two UTF-8 bytes of é become two pairs.
TEST(QuotedPrintable, PrintableCharactersStayAndOthersAreEncodedInUpperCase) {
  EXPECT_EQ(QP("Hello, World! ~{}"), "Hello, World! ~{}");
  EXPECT_EQ(QP("a=b"), "a=3Db");
  EXPECT_EQ(QP("caf\xc3\xa9"), "caf=C3=A9");
  EXPECT_EQ(QP(std::string("\0\x1f\x7f", 3)), "=00=1F=7F");
}

TEST(QuotedPrintable, BlankBeforeCrLfIsEncoded) {
  EXPECT_EQ(QP("end \r\nnext"), "end=20\r\nnext");
  EXPECT_EQ(QP("end\t\r\nnext"), "end=09\r\nnext");
  EXPECT_EQ(QP("two  \r\n"), "two =20\r\n");
}

TEST(QuotedPrintable, BlankAsLastByteIsEncodedOtherBlanksStay) {
  EXPECT_EQ(QP("end "), "end=20");
  EXPECT_EQ(QP("a b\tc"), "a b\tc");
  EXPECT_EQ(QP("a \nb"), "a \nb");  // only CR counts as the line end here
}

TEST(QuotedPrintable, LoneDotLineIsEncoded) {
  EXPECT_EQ(QP("a\r\n.\r\nb"), "a\r\n=2E\r\nb");
  EXPECT_EQ(QP("\r\n.\r\n"), "\r\n=2E\r\n");
  EXPECT_EQ(QP(".\r\nb"), ".\r\nb");            // within the first 2 bytes
  EXPECT_EQ(QP("a\r\n..\r\n"), "a\r\n..\r\n");  // not alone
  EXPECT_EQ(QP("a\r\n.\r"), "a\r\n.\r");        // not followed by CRLF
  EXPECT_EQ(QP("a\n.\r\n"), "a\n.\r\n");        // not preceded by CRLF
  EXPECT_EQ(QP("a.b"), "a.b");
}

// 75 characters fit and the 76th opens a new line; 160 letters split into 75, 75 and 10.
TEST(QuotedPrintable, SoftBreakAtSeventyFiveCharacters) {
  EXPECT_EQ(QP(A(75)), A(75));
  EXPECT_EQ(QP(A(76)), A(75) + "=\r\na");
  EXPECT_EQ(QP(A(160)), A(75) + "=\r\n" + A(75) + "=\r\n" + A(10));
}

// 72 letters plus =3D make exactly 75 and fit; with one letter more the three-character piece
// moves whole to the next line.
TEST(QuotedPrintable, SoftBreakBeforeAnEncodedByteThatWouldNotFit) {
  EXPECT_EQ(QP(A(72) + "="), A(72) + "=3D");
  EXPECT_EQ(QP(A(73) + "="), A(73) + "=\r\n=3D");
}

TEST(QuotedPrintable, SoftBreakGoesAfterTheLastBlank) {
  EXPECT_EQ(QP(A(70) + " " + std::string(10, 'b')), A(70) + " =\r\n" + std::string(10, 'b'));
  // Six characters up to the last blank stay and the 69 letters and 'c' move: the break goes after
  // the last blank even far back in the line.
  EXPECT_EQ(QP("aa bb " + A(69) + "c"), "aa bb =\r\n" + A(69) + "c");
}

TEST(QuotedPrintable, BlankInTheFirstColumnTakesNoBreak) {
  EXPECT_EQ(QP(" " + A(80)), " " + A(74) + "=\r\n" + A(6));
}

// Hard line breaks reset the count, so 70 + 70 letters need no soft break.
TEST(QuotedPrintable, HardLineBreaksStartNewLinesWithoutSoftBreaks) {
  EXPECT_EQ(QP(A(70) + "\r\n" + A(70)), A(70) + "\r\n" + A(70));
  EXPECT_EQ(QP(A(75) + "\r\n"), A(75) + "\r\n");
  EXPECT_EQ(QP(A(75) + "\n" + A(75)), A(75) + "\n" + A(75));
}

// A soft break after a blank can leave 73 characters to move, and an encoded
// byte after them makes 76; the next character then breaks at once, so a line
// holds at most 76 characters and its soft-break "=".
TEST(QuotedPrintable, LinesHoldAtMostSeventySixCharactersAndTheBreak) {
  // A fixed seed makes failures repeat; the seven-character alphabet mixes letters, both blanks,
  // '=', '.' and a non-ASCII byte.
  std::mt19937 rng(2045);
  const char alphabet[] = "ab =\t.\xe9";
  for (int i = 0; i < 300; ++i) {
    std::string input;
    for (int k = rng() % 900; k > 0; --k) input += alphabet[rng() % 7];
    for (const std::string& line : mime_test::Lines(QP(input))) EXPECT_LE(line.size(), 77u);
  }
}

// An MBOX reader takes a line that begins with "From " for the start of the
// next message, and quotes one that begins with ">From " once more,
// wherever the encoder put the line start.
TEST(QuotedPrintable, NoLineBeginsWithFrom) {
  // Only "From " with its blank at a line start changes, by encoding the F as =46; "From",
  // "Fromage" and " From" stay. The rule holds after CRLF, after a lone LF, after a soft break and
  // after any run of '>', but not when a blank follows the '>'.
  const struct {
    std::string in, out;
  } cases[] = {
      {"From here", "=46rom here"},
      {"a\r\nFrom here\r\n", "a\r\n=46rom here\r\n"},
      {"a\nFrom b", "a\n=46rom b"},
      {"From", "From"},
      {"Fromage", "Fromage"},
      {" From x", " From x"},
      {A(70) + " From now", A(70) + " =\r\n=46rom now"},
      {"From " + A(80), "=46rom =\r\n" + A(75) + "=\r\n" + A(5)},
      {"From " + A(70) + "\r\nb", "=46rom " + A(68) + "=\r\n" + A(2) + "\r\nb"},
      {"From " + A(67) + "\xe9", "=46rom " + A(67) + "=\r\n=E9"},
      {">From here", ">=46rom here"},
      {"a\r\n>>>From b\r\n", "a\r\n>>>=46rom b\r\n"},
      {"> From x", "> From x"},
      {">Fromage", ">Fromage"},
      {">>From " + A(70), ">>=46rom =\r\n" + A(70)},
  };
  for (const auto& c : cases) EXPECT_EQ(QP(c.in), c.out) << c.in;
  // Header mode has no "From " rule.
  EXPECT_EQ(QP("From x", CMimeCodeQP::kHeaderWords), "From x");

  // Random words make "From " land often at line starts, after '>' runs and after breaks; each
  // encoding must decode back, stay within the estimate and keep the line rules.
  std::mt19937 rng(4155);
  const std::string words[] = {"From ",           "From", " ", "a", "\r\n", "\xe9", "=",
                               "bbbbbbbbbbbbbbb", ">"};
  CMimeCodeQP coder;
  for (int i = 0; i < 500; ++i) {
    std::string input;
    for (int k = rng() % 120; k > 0; --k) input += words[rng() % 9];
    const std::string encoded = QP(input);
    EXPECT_EQ(mime_test::Decode(coder, encoded), input);
    EXPECT_LE(mime_test::EncodedSizeWithRoom(coder, input), coder.GetEncodeLength());
    for (const std::string& line : mime_test::Lines(encoded)) {
      // quotes is the first character after any leading '>' run, npos for an empty or all-'>'
      // line; compare on a shorter rest just gives non-zero.
      const std::size_t quotes = line.find_first_not_of('>');
      EXPECT_TRUE(quotes == std::string::npos || line.compare(quotes, 5, "From ") != 0) << input;
      EXPECT_LE(line.size(), 77u);
    }
  }
}

// In header mode CR and LF are plain bytes to encode and the dot needs no care; in "a \r" the
// blank stays because CR ends no line here.
TEST(QuotedPrintable, HeaderModeEncodesLineBreaksAndBlanksOnlyAtTheEnd) {
  EXPECT_EQ(QP("a b\r\n.", CMimeCodeQP::kHeaderWords), "a b=0D=0A.");
  EXPECT_EQ(QP("a \r", CMimeCodeQP::kHeaderWords), "a =0D");
  EXPECT_EQ(QP("end ", CMimeCodeQP::kHeaderWords), "end=20");
  EXPECT_EQ(QP("x\r\n.\r\n", CMimeCodeQP::kHeaderWords), "x=0D=0A.=0D=0A");
}

// The estimate is s + s / 74 * 6, where s counts each byte once plus two more for each byte that
// is not an ASCII letter or digit; "ab c" gives s = 4 + 2 = 6 and 6 / 74 = 0.
TEST(QuotedPrintable, EstimateFollowsTheFormulaAndCoversTheOutput) {
  CMimeCodeQP coder;
  coder.SetInput("ab c", true);
  EXPECT_EQ(coder.GetEncodeLength(), 6u);
  const std::string equals(74, '=');
  coder.SetInput(equals, true);
  // 74 '=' give s = 74 + 148 = 222 and 222 / 74 = 3, so 222 + 18.
  EXPECT_EQ(coder.GetEncodeLength(), 222u + 3 * 6);
  // Every byte value, at every place of the 16-byte steps and the rest
  // after them: only ASCII letters and digits count once.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Rotating by 0 to 16 puts each byte at every offset within a 16-byte step.
  for (std::size_t shift = 0; shift < 17; ++shift) {
    const std::string input = all.substr(shift) + all.substr(0, shift) + "x";
    coder.SetInput(input, true);
    // 257 bytes, of which 62 letters and digits and the trailing x count once: 194 bytes count
    // three times, s = 645, and 645 / 74 = 8 adds 48.
    const std::size_t s = 257 + 2 * (257 - 62 - 1);
    EXPECT_EQ(coder.GetEncodeLength(), s + s / 74 * 6) << shift;
  }

  std::mt19937 rng(75);
  const char alphabet[] =
      "a \t\r\n=.\x01\xff"
      "b";
  for (int i = 0; i < 3000; ++i) {
    std::string input;
    // Three kinds: the mixed alphabet, long runs of x with rare blanks, and the three-character é
    // with blanks whose density changes with i, so lines break in many ways.
    const int kind = i % 3;
    for (int k = rng() % 500; k > 0; --k) {
      if (kind == 0)
        input += alphabet[rng() % 10];
      else if (kind == 1)
        input += (rng() % 37 == 0) ? ' ' : 'x';
      else
        input += (rng() % (2 + i % 80) == 0) ? ' ' : '\xe9';
    }
    for (auto mode : {CMimeCodeQP::kBodyText, CMimeCodeQP::kHeaderWords}) {
      coder.SetMode(mode);
      coder.SetInput(input, true);
      EXPECT_LE(mime_test::EncodedSizeWithRoom(coder, input), coder.GetEncodeLength());
    }
  }
}

// Compares the encoder with ReferenceQP in both modes; every fifth input is random bytes, the
// others come from small alphabets rich in blanks, CRLF, dots and '='.
TEST(QuotedPrintable, LongTextsMatchTheRulesByteByByte) {
  std::mt19937 rng(1521);
  const char* alphabets[] = {"abcdefgh ", "ab \t\r\n.=", "x .\r\n", "word \xc3\xa9=.!~\t\r\n"};
  for (int i = 0; i < 2000; ++i) {
    std::string input(rng() % 700, '\0');
    const std::string alphabet = i % 5 == 4 ? std::string() : alphabets[i % 4];
    for (char& c : input)
      c = alphabet.empty() ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    EXPECT_EQ(QP(input), ReferenceQP(input, true)) << i;
    EXPECT_EQ(QP(input, CMimeCodeQP::kHeaderWords), ReferenceQP(input, false)) << i;
  }
}

TEST(QuotedPrintable, RulesHoldAtEveryPositionOfALongLine) {
  // k letters before the middle piece move it across the 75th column, so blanks, CRLF and the lone
  // dot fall on each side of a soft break.
  for (std::size_t k = 0; k < 80; ++k) {
    const std::string tail = std::string(40, 'z') + " w";
    for (const std::string& middle :
         {std::string(" \r\n.\r\n"), std::string("\t\r\n"), std::string(" x. y \r\n"),
          std::string("\r\n.\r\n"), std::string(". \r\n=")}) {
      const std::string input = A(k) + middle + tail;
      EXPECT_EQ(QP(input), ReferenceQP(input, true)) << k << " " << middle;
    }
  }
  EXPECT_EQ(QP(A(20) + " \r\n.\r\n" + A(20)), A(20) + "=20\r\n=2E\r\n" + A(20));
}

// An '=' not followed by two upper-case hex digits or by CRLF is dropped and the characters after
// it kept, as is a final '='.
TEST(QuotedPrintable, Decoding) {
  CMimeCodeQP coder;
  EXPECT_EQ(mime_test::Decode(coder, "a=3Db"), "a=b");
  EXPECT_EQ(mime_test::Decode(coder, "caf=C3=A9"), "caf\xc3\xa9");
  EXPECT_EQ(mime_test::Decode(coder, "long=\r\nline=\r\n"), "longline");
  EXPECT_EQ(mime_test::Decode(coder, "hard\r\nbreak"), "hard\r\nbreak");
  EXPECT_EQ(mime_test::Decode(coder, "=3d"), "3d");  // lower case is not a hexadecimal pair
  EXPECT_EQ(mime_test::Decode(coder, "=XY"), "XY");
  EXPECT_EQ(mime_test::Decode(coder, "a=4"), "a4");
  EXPECT_EQ(mime_test::Decode(coder, "=\rx"), "\rx");
  EXPECT_EQ(mime_test::Decode(coder, "a="), "a");
  coder.SetInput("abc", false);
  EXPECT_EQ(coder.GetDecodeLength(), 3u);
}

// Round trip in both modes, the mode switching every two inputs; odd i use random bytes, even i a
// 12-character alphabet.
TEST(QuotedPrintable, DecodeOfEveryEncodeGivesTheInput) {
  std::mt19937 rng(7);
  CMimeCodeQP coder;
  for (int i = 0; i < 1000; ++i) {
    std::string input(rng() % 600, '\0');
    const int range = i % 2 ? 256 : 12;
    const char small[] =
        "a \t\r\n=.\xff"
        "bc?_";
    for (char& c : input) c = range == 256 ? static_cast<char>(rng()) : small[rng() % 12];
    coder.SetMode(i % 4 < 2 ? CMimeCodeQP::kBodyText : CMimeCodeQP::kHeaderWords);
    EXPECT_EQ(mime_test::Decode(coder, mime_test::Encode(coder, input)), input);
  }
}

// Each cap from 0 to the full length gives exactly cap bytes, equal to the start of the full
// output.
TEST(QuotedPrintable, TooLittleRoomGivesThePrefixThatFits) {
  const std::string input = A(70) + " tail \xe9\xe9 and more text that wraps\r\n.\r\nend ";
  const std::string full = QP(input);
  CMimeCodeQP coder;
  coder.SetInput(input, true);
  for (std::size_t cap = 0; cap <= full.size(); ++cap) {
    // Four '#' past cap catch any write beyond the room given.
    std::vector<unsigned char> out(cap + 4, '#');
    const std::size_t n = coder.Encode(out.data(), cap);
    EXPECT_EQ(n, cap);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), full.substr(0, n));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + cap, 4), "####");
  }
}

}  // namespace
