/*
 * Trims a Notes string's sanitized UTF-8 text to the whole characters that fit a caller's UTF-16
 * buffer.
 */
#include "ln/ln_string.h"

#include "sys/utf16.h"

std::string LNStringTranslate(const LNString& text, size_t buffer_size) {
  std::string clean = sys::SanitizeUtf8(text.str());
  if (buffer_size == LNSTRING_NO_LIMIT) return clean;
  // Room left after the 2-byte terminator: 10 bytes give 4 units, and sizes 0 and 1 give none.
  size_t units_left = buffer_size >= 2 ? buffer_size / 2 - 1 : 0;
  size_t pos = 0;
  while (pos < clean.size()) {
    size_t len = sys::Utf8SequenceLength(clean, pos);
    if (len == 0) len = 1;  // cannot happen after SanitizeUtf8
    size_t units = len == 4 ? 2 : 1;
    if (units > units_left) break;
    units_left -= units;
    pos += len;
  }
  clean.resize(pos);
  return clean;
}
