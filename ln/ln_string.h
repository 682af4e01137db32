// LNString, the Notes string, and LNStringTranslate, which turns it into
// the system's Unicode text.
//
// A Notes string holds the bytes of the Notes character set; in NSF stores
// that character set is UTF-8. Code that takes "the bytes as ANSI text"
// reads GetTextPtr/GetByteLength; code that wants the text itself goes
// through LNStringTranslate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LNString {
 public:
  LNString() = default;
  LNString(const char* text) : text_(text ? text : "") {}
  LNString(std::string text) : text_(std::move(text)) {}
  LNString(std::string_view text) : text_(text) {}

  // The bytes, followed by a zero byte.
  const char* GetTextPtr() const { return text_.c_str(); }
  size_t GetByteLength() const { return text_.size(); }
  bool IsNull() const { return text_.empty(); }
  const std::string& str() const { return text_; }

  friend bool operator==(const LNString& a, const LNString& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

// No limit for LNStringTranslate's output.
constexpr size_t LNSTRING_NO_LIMIT = SIZE_MAX;

// The text of `text` as the system's Unicode text (UTF-8; bytes that are
// not valid UTF-8 become U+FFFD). `buffer_size` is the size in bytes of the
// UTF-16 buffer the caller translates into: the result keeps only the
// characters that fit in it with its 2-byte terminator (buffer_size / 2 - 1
// UTF-16 code units), never splitting a character.
std::string LNStringTranslate(const LNString& text, size_t buffer_size = LNSTRING_NO_LIMIT);
