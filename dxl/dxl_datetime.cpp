#include "dxl/dxl_datetime.h"

#include <cctype>

namespace dxl {
namespace {

bool Digits(std::string_view text, size_t at, size_t n, int* value) {
  if (at + n > text.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<LNDatetime> ParseDxlDatetime(std::string_view raw) {
  std::string_view text = Trim(raw);
  int year = 1, month = 1, day = 1;
  size_t at = 0;
  bool has_date = !text.empty() && text[0] != 'T';
  if (has_date) {
    if (!Digits(text, 0, 4, &year) || !Digits(text, 4, 2, &month) || !Digits(text, 6, 2, &day))
      return std::nullopt;
    at = 8;
    if (at == text.size()) {
      try {
        return LNDatetime::FromDate(year, month, day);
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  if (at >= text.size() || text[at] != 'T') return std::nullopt;
  ++at;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  if (!Digits(text, at, 2, &hour) || !Digits(text, at + 2, 2, &minute) ||
      !Digits(text, at + 4, 2, &second))
    return std::nullopt;
  at += 6;
  if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
    if (!Digits(text, at + 1, 2, &hundredths)) return std::nullopt;
    at += 3;
  }
  int zone = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int sign = text[at] == '-' ? -1 : 1;
    int zh = 0, zm = 0;
    if (!Digits(text, at + 1, 2, &zh)) return std::nullopt;
    at += 3;
    if (at < text.size() && text[at] == ':') ++at;
    if (at < text.size()) {
      if (!Digits(text, at, 2, &zm) || zm > 59) return std::nullopt;
      at += 2;
    }
    zone = sign * (zh * 60 + zm);
  }
  if (at != text.size()) return std::nullopt;
  try {
    return LNDatetime::FromParts(year, month, day, hour, minute, second, hundredths, zone);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace dxl
