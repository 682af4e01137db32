/*
 * Checks that MakeUtf8EncodedWord wraps its whole input in one utf-8 B encoded word: empty text
 * gives an empty payload, a byte that is not UTF-8 is replaced before encoding, and 200 bytes stay
 * a single word with no space or line break.
 */
#include "mail/utf8_encoded_word.h"

#include <gtest/gtest.h>

#include "mime/mime_code_base64.h"

namespace {

TEST(MakeUtf8EncodedWord, WholeTextIsOneWord) {
  EXPECT_EQ(mail::MakeUtf8EncodedWord(""),
            "=?utf-8?B?"
            "?=");
  EXPECT_EQ(mail::MakeUtf8EncodedWord("Hello"), "=?utf-8?B?SGVsbG8=?=");
  // "Grüße" in UTF-8.
  EXPECT_EQ(mail::MakeUtf8EncodedWord("Gr\xC3\xBC\xC3\x9F"
                                      "e"),
            "=?utf-8?B?R3LDvMOfZQ==?=");
  // A byte that is not UTF-8 is carried as U+FFFD.
  EXPECT_EQ(mail::MakeUtf8EncodedWord("a\xFF"),
            "=?utf-8?B?" + mime::EncodeBase64Text("a\xEF\xBF\xBD") + "?=");

  // 200 bytes encode to far more than 75 characters, yet the text is not split into several words.
  std::string subject(200, 'x');
  std::string word = mail::MakeUtf8EncodedWord(subject);
  EXPECT_EQ(word, "=?utf-8?B?" + mime::EncodeBase64Text(subject) + "?=");
  EXPECT_EQ(word.find_first_of(" \r\n"), std::string::npos);
}

}  // namespace
