// Base64 text on one line: RFC 4648 vectors and a decode of every encode
// across the line-length boundaries of the content coder.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "mime/mime_code_base64.h"

namespace {

// A strict decoder, independent of the encoder, for the round trip.
std::string DecodeBase64(std::string_view text) {
  // A character's position in this alphabet is its six-bit digit value.
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The decoder is strict: only whole groups of four characters are accepted.
  if (text.size() % 4 != 0) throw std::invalid_argument("length");
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned value = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      // The shift comes before the padding test, so padding contributes zero bits and each group
      // ends up as a 24-bit value.
      value <<= 6;
      if (c == '=') {
        // '=' is allowed only in the final group, and only in its third or fourth place.
        if (i + 4 != text.size() || j < 2) throw std::invalid_argument("padding");
        ++pad;
        continue;
      }
      if (pad) throw std::invalid_argument("data after padding");
      size_t digit = alphabet.find(c);
      if (digit == std::string::npos) throw std::invalid_argument("alphabet");
      value |= static_cast<unsigned>(digit);
    }
    // The top byte is always written and the others only when padding did not cover them. For
    // example, "Zg==" gives 25<<18 | 32<<12 = 0x660000, which yields the single byte 'f'.
    out.push_back(static_cast<char>(value >> 16));
    if (pad < 2) out.push_back(static_cast<char>((value >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(value & 0xFF));
  }
  return out;
}

TEST(EncodeBase64Text, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xFF\xFF\xFF", "////"},
      {"\xFB\xEF", "++8="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(mime::EncodeBase64Text(bytes), text) << text;
}

TEST(EncodeBase64Text, OneLineAtEveryLengthAndDecodesBack) {
  std::string bytes;
  for (size_t length = 0; length <= 300; ++length) {
    std::string text = mime::EncodeBase64Text(bytes);
    // The text is always the unbroken length (length+2)/3*4; for example, 58 bytes give 80
    // characters on one line.
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4) << length;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << length;  // 57, 58 ... stay one line
    EXPECT_EQ(DecodeBase64(text), bytes) << length;
    // The byte is appended after the checks, so bytes always has exactly length bytes; the first
    // round encodes the empty string.
    bytes.push_back(static_cast<char>(length * 37 + 11));
  }
}

}  // namespace
