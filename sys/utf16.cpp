/*
 * Checks and converts UTF-8. Utf8SequenceLength validates one sequence and DecodeUtf8 turns a
 * validated one into a code point. The UTF-16LE encoder, the unit counter and the sanitizer rest
 * on those two. Utf16LeToUtf8 goes the other way through AppendUtf8, and every converter replaces
 * bad input one byte or unit at a time with U+FFFD.
 */
#include "sys/utf16.h"

#include <cstdint>
#include <cstring>

namespace sys {

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: the high bits of all of them at once.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    // memcpy reads the eight bytes without an aligned load. Any set high bit means some byte is
    // 0x80 or above.
    if (word & kHighBits) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

size_t Utf8SequenceLength(std::string_view text, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) return 1;
  size_t len;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid, so nothing past the end is read.
  if (pos + len > text.size()) return 0;
  for (size_t i = 1; i < len; ++i)
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
  char32_t cp = DecodeUtf8(text, pos, len);
  // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80 for a two-byte lead. Leads
  // F5 to F7 pass the mask but decode above 0x10FFFF, so they fail here too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

char32_t DecodeUtf8(std::string_view text, size_t pos, size_t len) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (len == 1) return byte(pos);
  // Indexed by len: a two-byte lead keeps 5 bits, a three-byte lead 4 and a four-byte lead 3.
  static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t cp = byte(pos) & kLeadMask[len];
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3F);
  return cp;
}

// cp is not checked. The callers in this file pass at most 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  // No UTF-8 byte gives more than two bytes of UTF-16: one byte gives one
  // unit, two or three bytes one unit, four bytes two units, and a byte
  // that is not UTF-8 one replacement unit.
  std::string out(utf8.size() * 2, '\0');
  char* to = out.data();
  const auto unit = [&to](char32_t u) {
    *to++ = static_cast<char>(u & 0xFF);
    *to++ = static_cast<char>(u >> 8);
  };
  for (size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      unit(static_cast<unsigned char>(utf8[pos++]));
      continue;
    }
    const size_t len = Utf8SequenceLength(utf8, pos);
    char32_t cp = len ? DecodeUtf8(utf8, pos, len) : 0xFFFD;
    pos += len ? len : 1;
    // Above U+FFFF comes a surrogate pair. For U+1F600, 0xF600 gives D800|0x3D = D83D and
    // DC00|0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  // The buffer was sized for the worst case and is cut to the units actually written.
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    size_t len = Utf8SequenceLength(utf8, pos);
    // An invalid byte counts as one unit, matching the single U+FFFD that Utf8ToUtf16LE writes for
    // it.
    units += len == 4 ? 2 : 1;
    pos += len ? len : 1;
  }
  return units;
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t kept = 0;  // the start of the valid run not yet copied
  for (size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t len = Utf8SequenceLength(text, pos);
    if (len) {
      pos += len;
      continue;
    }
    // Valid bytes are copied in runs. Only at an invalid byte does the pending run go out,
    // followed by EF BF BD, the UTF-8 form of U+FFFD.
    out.append(text.substr(kept, pos - kept));
    out += "\xEF\xBF\xBD";
    kept = ++pos;
  }
  out.append(text.substr(kept));
  return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size());
  const auto unit_at = [&bytes](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = unit_at(i);
    // A zero unit ends the text, so any bytes after it are dropped.
    if (unit == 0) return out;
    // A high surrogate pairs only with a whole low unit after it. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : static_cast<char32_t>(unit));
  }
  // An odd trailing byte is reached only when no zero unit came before it.
  if (i < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

}  // namespace sys
