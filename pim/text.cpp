#include "pim/text_p.h"

#include <cstdio>

#include "sys/utf16.h"

namespace pim::detail {

std::string NotesDateText(const LNDatetime& value) {
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  value.GetDate(&month, &day, &year);
  value.GetTime(&hour, &minute, &second);
  char text[80];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(year), static_cast<int>(hour),
                static_cast<int>(minute), static_cast<int>(second));
  return text;
}

std::string WidenAnsi(const LNString& text, const sys::CodePage& ansi) {
  return ansi.ToUtf8(text.str());
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unit_at = [&bytes](size_t pos) -> char16_t {
    unsigned lo = static_cast<unsigned char>(bytes[pos]);
    unsigned hi = pos + 1 < bytes.size() ? static_cast<unsigned char>(bytes[pos + 1]) : 0;
    return static_cast<char16_t>(lo | (hi << 8));
  };
  for (size_t pos = 0; pos < bytes.size(); pos += 2) {
    char16_t unit = unit_at(pos);
    if (unit == 0) break;
    char32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char16_t low = pos + 2 < bytes.size() ? unit_at(pos + 2) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
        pos += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;
    }
    sys::AppendUtf8(out, cp);
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    size_t hit = text.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(text, start, hit - start);
    out += to;
    start = hit + from.size();
  }
  out.append(text, start, std::string_view::npos);
  return out;
}

std::string EscapeLineFeeds(std::string_view text) { return ReplaceAll(text, "\n", "\\n"); }

}  // namespace pim::detail
