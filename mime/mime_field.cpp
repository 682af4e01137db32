// Header fields: parameters and serialisation.
#include "mime/mime_field.h"

#include <algorithm>
#include <cstring>

#include "mime/field_code.h"
#include "mime/mime_char.h"
#include "mime/mime_environment.h"

namespace mime {

namespace {

// Position just after a quoted string that starts at `i` (or the end when
// it is not closed).
std::size_t SkipQuoted(std::string_view v, std::size_t i) {
  // An unclosed quote runs to the end of the value, so everything after it counts as one quoted
  // string and hides any later ";".
  const std::size_t close = v.find('"', i + 1);
  return close == std::string_view::npos ? v.size() : close + 1;
}

// The next ";" outside quoted strings at or after `i`.
std::size_t NextSemicolon(std::string_view v, std::size_t i) {
  while (i < v.size() && v[i] != ';') i = v[i] == '"' ? SkipQuoted(v, i) : i + 1;
  return i;
}

bool IsSpace(char c) { return IsMimeSpace(static_cast<unsigned char>(c)); }

// Finds the parameter `name` in the field value: [begin, end) of its value
// text, quotes included.
bool FindParameter(std::string_view v, std::string_view name, std::size_t& begin,
                   std::size_t& end) {
  // The text before the first ";" outside quotes is the media type, never a parameter, so the
  // search starts at that semicolon.
  std::size_t i = NextSemicolon(v, 0);
  while (i < v.size()) {
    ++i;  // the ";"
    while (i < v.size() && IsSpace(v[i])) ++i;
    const std::size_t name_begin = i;
    while (i < v.size() && v[i] != '=' && v[i] != ';') ++i;
    // The name ends at "=" or the next ";" and loses trailing white space, so "charset =x" still
    // names charset.
    std::size_t name_end = i;
    while (name_end > name_begin && IsSpace(v[name_end - 1])) --name_end;
    // A piece with no "=" names no parameter and is passed over.
    if (i < v.size() && v[i] == '=') {
      ++i;
      while (i < v.size() && IsSpace(v[i])) ++i;
      const std::size_t value_begin = i;
      // A quoted value runs to its closing quote, quotes included; a token stops at ";" or white
      // space.
      if (i < v.size() && v[i] == '"') {
        i = SkipQuoted(v, i);
      } else {
        while (i < v.size() && v[i] != ';' && !IsSpace(v[i])) ++i;
      }
      // For the value `text/plain; Charset = "utf-8"` and the name "charset", [begin, end) spans
      // `"utf-8"` with both quotes.
      if (EqualsNoCase(v.substr(name_begin, name_end - name_begin), name)) {
        begin = value_begin;
        end = i;
        return true;
      }
    }
    // Any text between the end of the value and the next ";" is skipped.
    i = NextSemicolon(v, i);
  }
  return false;
}

}  // namespace

std::string CMimeField::GetParameter(std::string_view name) const {
  return std::string(ParameterView(name));
}

std::string_view CMimeField::ParameterView(std::string_view name) const {
  std::size_t begin, end;
  // An absent parameter and an empty value both give an empty view.
  if (!FindParameter(value_, name, begin, end)) return {};
  std::string_view text(value_.data() + begin, end - begin);
  // One quote is stripped from each end; a lone `"` is empty after the first strip.
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

void CMimeField::SetParameter(std::string_view value, std::string_view name) {
  std::string quoted;
  quoted.reserve(value.size() + 2);
  // `abc` becomes `"abc"` and `"abc"` stays as it is; a lone `"` gets only a closing quote and
  // becomes `""`.
  if (value.empty() || value.front() != '"') quoted += '"';
  quoted += value;
  if (value.size() < 2 || value.back() != '"') quoted += '"';

  std::size_t begin, end;
  if (FindParameter(value_, name, begin, end)) {
    // Only the value text is replaced; the name keeps its old spelling and the rest of the field
    // stays in place.
    value_.replace(begin, end - begin, quoted);
  } else {
    value_ += "; ";
    value_ += name;
    value_ += '=';
    value_ += quoted;
  }
}

std::size_t CMimeField::GetLength() const {
  // The 4 bytes are ": " and CRLF; on the copying path the length is exact.
  if (charset_.empty() && MimeEnvironment::Get().CopiesFieldValues())
    return name_.size() + value_.size() + 4;
  // A fresh coder is made on each call, so charset and input never carry over between fields.
  auto coder = MimeEnvironment::Get().CreateFieldCoder(name_);
  coder->SetCharset(charset_);
  coder->SetInput(value_, true);
  return name_.size() + coder->GetEncodeLength() + 4;
}

std::size_t CMimeField::Store(char* out, std::size_t capacity) const {
  const std::size_t fixed = name_.size() + 4;
  // Below this capacity not even the name, ": " and CRLF fit.
  if (capacity < fixed) return 0;
  std::memcpy(out, name_.data(), name_.size());
  std::memcpy(out + name_.size(), ": ", 2);
  if (charset_.empty() && MimeEnvironment::Get().CopiesFieldValues()) {
    // The value is cut to capacity minus fixed, so the CRLF after it still lands inside the
    // buffer.
    const std::size_t copied = std::min(value_.size(), capacity - fixed);
    std::memcpy(out + name_.size() + 2, value_.data(), copied);
    std::memcpy(out + name_.size() + 2 + copied, "\r\n", 2);
    return fixed + copied;
  }
  auto coder = MimeEnvironment::Get().CreateFieldCoder(name_);
  coder->SetCharset(charset_);
  coder->SetInput(value_, true);
  // The coder gets only capacity minus fixed, which leaves room for the CRLF.
  const std::size_t coded =
      coder->Encode(reinterpret_cast<unsigned char*>(out + name_.size() + 2), capacity - fixed);
  std::memcpy(out + name_.size() + 2 + coded, "\r\n", 2);
  return fixed + coded;
}

}  // namespace mime
