/*
 * Wraps a header text in one UTF-8 encoded word, and sanitizes the text first only when it holds
 * non-ASCII bytes.
 */
#include "mail/utf8_encoded_word.h"

#include "mime/mime_code_base64.h"
#include "sys/utf16.h"

namespace mail {

std::string MakeUtf8EncodedWord(std::string_view text) {
  std::string encoded = sys::IsAscii(text) ? mime::EncodeBase64Text(text)
                                           : mime::EncodeBase64Text(sys::SanitizeUtf8(text));
  std::string word;
  // 12 is the 10 bytes of "=?utf-8?B?" plus the 2 of "?=".
  word.reserve(encoded.size() + 12);
  word += "=?utf-8?B?";
  word += encoded;
  word += "?=";
  return word;
}

}  // namespace mail
