// Header-field coders: a field value becomes header text, with RFC 2047
// encoded words for the words that hold bytes of 128 and above (when a
// charset is known) and optional folding (RFC 5322 section 2.2.3).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mime/mime_code.h"

namespace mime {

class CFieldCodeBase : public CMimeCodeBase {
 public:
  // The charset of the field's non-ASCII words; empty: DefaultCharset of the
  // environment. After Decode: the charset of the first encoded word.
  void SetCharset(std::string_view charset) { charset_.assign(charset); }
  const std::string& GetCharset() const { return charset_; }

  // Sum of the word estimates, plus one per delimiter and three per
  // separator; with AutoFolding, plus room for the folds.
  std::size_t GetEncodeLength() const override;
  // With no charset (field or default) and AutoFolding off the value is
  // copied unchanged. Otherwise the value is cut into words (see
  // GetInitialDelimiter); a word with bytes of 128 and above becomes an
  // encoded word when there is a charset ('B' when its base64 length is
  // below len + 2 * count and len is below 5 * count, else 'Q'); each word is
  // followed by the delimiter that ended it. After a separator delimiter
  // that is followed by more than white space, CRLF and a tab are written
  // and the white space is skipped. With AutoFolding, a line that has passed
  // 75 columns is folded (CRLF, tab) in front of the last white space
  // written on it after its first column; CR and LF reset the column.
  std::size_t Encode(unsigned char* out, std::size_t capacity) const override;
  // Decodes the encoded words of the value; with AutoFolding, every CRLF and
  // the white space run after it become one blank.
  std::size_t Decode(unsigned char* out, std::size_t capacity) override;

  // Whether the delimiter `c` is followed by a line break (CRLF, tab).
  virtual bool IsSeparator(unsigned char c) const;
  // The delimiter state a value starts in: 0 splits at white space and
  // specials, 255 makes the whole value one word.
  virtual int GetInitialDelimiter() const;

  // The charset used for encoding: the field's, else the default.
  std::string EffectiveCharset() const;

 protected:
  std::string charset_;
};

// "Subject", "Comments", "Content-Description": the whole value is one word.
class CFieldCodeText : public CFieldCodeBase {
 public:
  int GetInitialDelimiter() const override;
};

// Address fields: "," and ":" are separators.
class CFieldCodeAddress : public CFieldCodeBase {
 public:
  bool IsSeparator(unsigned char c) const override;
};

// "Content-Type", "Content-Disposition": ";" is a separator.
class CFieldCodeParameter : public CFieldCodeBase {
 public:
  bool IsSeparator(unsigned char c) const override;
};

}  // namespace mime
