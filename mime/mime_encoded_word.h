// RFC 2047 encoded words: "=?" charset "?B?" or "?Q?" encoded text "?=".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mime/mime_code.h"

namespace mime {

namespace detail {
class ByteSink;
}

class CMimeEncodedWord : public CMimeCodeBase {
 public:
  // The encoding letter ('B' or 'Q', either case) and the charset name.
  void SetEncoding(char letter, std::string_view charset) {
    letter_ = letter;
    charset_.assign(charset);
  }
  char GetEncoding() const { return letter_; }
  // After Decode: the charset of the first encoded word found.
  const std::string& GetCharset() const { return charset_; }

  // Without a charset: the input length. Otherwise, with b the base64
  // estimate without line breaks ('B') or the quoted-printable estimate
  // ('Q') and k the charset length: b + (k + 11) * (b / (64 - k) + 1).
  std::size_t GetEncodeLength() const override;
  // Without a charset the input is copied unchanged.
  // 'B': words "=?" charset "?B?" base64 "?=", each carrying at most
  // (68 - k) / 4 * 3 input bytes, separated by one blank.
  // 'Q': "=?" charset "?Q?", then per byte "!" to "~" other than "=", "?"
  // and "_" as it is, every other byte (blank included) as "=XX"; when the
  // word's encoded length plus the byte's would exceed 68 - k, the word is
  // closed with "?=" and a blank and a new one opened; "?=" at the end.
  // Empty input with a charset gives one empty word.
  std::size_t Encode(unsigned char* out, std::size_t capacity) const override;
  // Decodes every encoded word of the input ('B' text base64, 'Q' text
  // quoted-printable) and copies the text between them, except white space
  // that lies only between two encoded words. Sets the charset to that of
  // the first encoded word. A "=?" that does not open a well-formed word
  // ("=?" charset "?" letter "?") is plain text; a word without "?=" runs to
  // the end of the input.
  std::size_t Decode(unsigned char* out, std::size_t capacity) override;

  // The encoded output into a sink (used by the header-field coders).
  void EncodeTo(detail::ByteSink& sink) const;

  // Input bytes carried by one 'B' word for a charset of length k, and the
  // divisor of the estimate; both kept sane for charset names of 61
  // characters and more, where the plain formulas reach 0.
  static std::size_t BytesPerBWord(std::size_t k);
  static std::size_t EstimateDivisor(std::size_t k);

 private:
  char letter_ = 'B';
  std::string charset_;
};

}  // namespace mime
