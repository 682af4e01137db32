// The message entity and its Date field.
#include "mime/mime_message.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace mime {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string CMimeMessage::FormatDate(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  const std::time_t t = std::mktime(&parts);
  if (t < 0) return {};

  std::tm local{};
  std::tm utc{};
  if (!localtime_r(&t, &local) || !gmtime_r(&t, &utc)) return {};
  int days = local.tm_mday - utc.tm_mday;
  if (days > 1) days = -1;
  if (days < -1) days = 1;
  int offset = (days * 24 + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min;

  const int magnitude = std::abs(offset);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02d%02d", kWeekdays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset >= 0 ? '+' : '-', magnitude / 60, magnitude % 60);
  return text;
}

bool CMimeMessage::SetDate(int year, int month, int day, int hour, int minute, int second) {
  const std::string date = FormatDate(year, month, day, hour, minute, second);
  if (date.empty()) return false;
  SetFieldValue("Date", date);
  return true;
}

}  // namespace mime
