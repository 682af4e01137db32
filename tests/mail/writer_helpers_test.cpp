/*
 * Checks the writer helpers: EncodeBase64Text against standard vectors and, through an independent
 * strict decoder, a round trip at every length from 0 to 300; MakeUtf8EncodedWord as one whole
 * word; PadHex8's left zero padding; and the NDL text built from replica, view and document IDs.
 * The NDL ID texts put each pair's second word before its first, and the description is converted
 * into the given code page.
 */
#include "mail/writer_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A strict decoder, independent of the encoder, for the round trip.
std::string DecodeBase64(std::string_view text) {
  // Decodes each group of four characters into three bytes and drops one byte per '='; padding may
  // fill only the last two positions of the last group, and nothing may follow it.
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) throw std::invalid_argument("length");
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned value = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      value <<= 6;
      if (c == '=') {
        // An '=' in the first two positions, or in any group but the last, is refused.
        if (i + 4 != text.size() || j < 2) throw std::invalid_argument("padding");
        ++pad;
        continue;
      }
      if (pad) throw std::invalid_argument("data after padding");
      size_t digit = alphabet.find(c);
      if (digit == std::string::npos) throw std::invalid_argument("alphabet");
      value |= static_cast<unsigned>(digit);
    }
    // After four 6-bit shifts the value holds 24 bits; padding positions add zero bits, so the
    // dropped bytes are zero.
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
  // The RFC 4648 vectors, plus cases that reach the first and last alphabet characters and '+'.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(mail::EncodeBase64Text(bytes), text) << text;
}

TEST(EncodeBase64Text, OneLineAtEveryLengthAndDecodesBack) {
  std::string bytes;
  for (size_t length = 0; length <= 300; ++length) {
    std::string text = mail::EncodeBase64Text(bytes);
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4) << length;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << length;  // 57, 58 ... stay one line
    EXPECT_EQ(DecodeBase64(text), bytes) << length;
    // Each pass adds one byte from a varying pattern, so every length from 0 to 300 is tried once.
    bytes.push_back(static_cast<char>(length * 37 + 11));
  }
}

TEST(MakeUtf8EncodedWord, WholeTextIsOneWord) {
  EXPECT_EQ(mail::MakeUtf8EncodedWord(""), "=?utf-8?B?" "?=");
  EXPECT_EQ(mail::MakeUtf8EncodedWord("Hello"), "=?utf-8?B?SGVsbG8=?=");
  // "Grüße" in UTF-8.
  EXPECT_EQ(mail::MakeUtf8EncodedWord("Gr\xC3\xBC\xC3\x9F" "e"), "=?utf-8?B?R3LDvMOfZQ==?=");
  // A byte that is not UTF-8 is carried as U+FFFD.
  EXPECT_EQ(mail::MakeUtf8EncodedWord("a\xFF"), "=?utf-8?B?" + mail::EncodeBase64Text("a\xEF\xBF\xBD") + "?=");

  std::string subject(200, 'x');
  std::string word = mail::MakeUtf8EncodedWord(subject);
  EXPECT_EQ(word, "=?utf-8?B?" + mail::EncodeBase64Text(subject) + "?=");
  EXPECT_EQ(word.find_first_of(" \r\n"), std::string::npos);
}

TEST(PadHex8, PadsToEightDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "00000000"},         {"A", "0000000A"},          {"512E1F", "00512E1F"},
      {"85257A3B", "85257A3B"}, {"123456789", "123456789"},
  };
  // Short texts gain leading zeros up to 8 digits; a longer text comes back unchanged.
  for (const auto& [text, padded] : cases) EXPECT_EQ(mail::PadHex8(text), padded) << text;
}

TEST(NdlFile, BytesOfTheFile) {
  const mail::IdWords replica{0x85257A3B, 0x00512E1F};
  const mail::UniversalIdWords view{{0x1, 0xABCDEF}, {0x8FA, 0x0}};
  const mail::UniversalIdWords document{{0x11223344, 0x55667788}, {0x99AABBCC, 0xDDEEFF00}};
  // Replica text is the second word, a colon, then the first word, each padded to 8 hex digits.
  EXPECT_EQ(mail::NdlReplicaIdText(replica), "00512E1F:85257A3B");
  // OF uses the first pair and ON the second, each written second word first, as in the replica
  // text.
  EXPECT_EQ(mail::NdlUniversalIdText(view), "OF00ABCDEF:00000001-ON00000000:000008FA");

  sys::CodePage ansi("windows-1252");
  // The description "Budget – für 2011" is written in the ANSI code page.
  std::string text = mail::MakeNdlText("Budget \xE2\x80\x93 f\xC3\xBCr 2011", replica, view, document, ansi);
  EXPECT_EQ(text,
            "<NDL>\r\n"
            "<REPLICA 00512E1F:85257A3B>\r\n"
            "<VIEW OF00ABCDEF:00000001-ON00000000:000008FA>\r\n"
            "<NOTE OF55667788:11223344-ONDDEEFF00:99AABBCC>\r\n"
            "<REM>Budget \x96 f\xFCr 2011</REM>\r\n"
            "</NDL>");
}

}  // namespace
