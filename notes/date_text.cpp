/*
 * Two readers for the "M/D/Y h:m:s" texts. The strict one demands exactly that shape and a date
 * that exists, checked by CivilTime::FromParts. The lenient one accepts partial text and checks
 * only the ranges.
 */
#include "notes/date_text.h"

#include <charconv>

namespace notes {

std::optional<sys::CivilTime> ParseDateText(std::string_view text) {
  int values[6];
  // Each entry is the character that must follow the number at the same index; '\0' after the
  // sixth means none. "3/7/2011 9:05:00" gives {3, 7, 2011, 9, 5, 0}.
  const char separators[] = {'/', '/', ' ', ':', ':', '\0'};
  const char* pos = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 6; ++i) {
    auto [next, error] = std::from_chars(pos, end, values[i]);
    if (error != std::errc() || next == pos) return std::nullopt;
    pos = next;
    if (separators[i] == '\0') break;
    if (pos == end || *pos != separators[i]) return std::nullopt;
    ++pos;
  }
  // Trailing text after the seconds rejects the whole text.
  if (pos != end) return std::nullopt;
  return sys::CivilTime::FromParts(values[2], values[0], values[1], values[3], values[4],
                                   values[5]);
}

bool ParseDateTextLeniently(std::string_view text, int parts[6]) {
  for (int i = 0; i < 6; ++i) parts[i] = 0;
  const char* pos = text.data();
  const char* end = text.data() + text.size();
  // Any single character after a number is skipped unchecked, so "3-7-2011" reads like "3/7/2011".
  for (int i = 0; i < 6 && pos < end; ++i) {
    auto [next, error] = std::from_chars(pos, end, parts[i]);
    if (error != std::errc()) {
      // Failing before the year refuses the text; failing after it leaves the rest 0, so
      // "3/7/2011" gives {3, 7, 2011, 0, 0, 0}.
      if (i < 3) return false;
      break;
    }
    pos = next;
    if (pos < end) ++pos;  // the separator
  }
  // The day is not checked against its month: "2/31/2011" passes.
  return parts[0] >= 1 && parts[0] <= 12 && parts[1] >= 1 && parts[1] <= 31 && parts[2] >= 1;
}

}  // namespace notes
