// The message entity and its Date field.
#include "mime/mime_message.h"

#include <cstdlib>
#include <ctime>

#include "sys/civil_time.h"
#include "sys/digits.h"

namespace mime {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string CMimeMessage::FormatDate(int year, int month, int day, int hour, int minute,
                                     int second) {
  std::tm parts = sys::CivilTime{year, month, day, hour, minute, second}.Fields();
  // mktime leaves the normalised local fields and their offset in parts.
  const std::time_t t = sys::LocalMoment(&parts);
  if (t < 0) return {};
  const std::tm& local = parts;
  // The offset in whole minutes between the local and the UTC clock
  // reading of the moment (seconds of either reading left out).
  const auto minute_of = [](long long seconds) { return seconds / 60 - (seconds % 60 < 0); };
  const int offset = static_cast<int>(minute_of(t + local.tm_gmtoff) - minute_of(t));

  const int magnitude = std::abs(offset);
  std::string text;
  text.reserve(32);
  text += kWeekdays[local.tm_wday % 7];
  text += ", ";
  sys::AppendDecimal(text, static_cast<unsigned>(local.tm_mday));
  text += ' ';
  text += kMonths[local.tm_mon % 12];
  text += ' ';
  sys::AppendDecimal(text, static_cast<unsigned>(local.tm_year + 1900));
  text += ' ';
  for (const int part : {local.tm_hour, local.tm_min}) {
    sys::AppendDecimal(text, static_cast<unsigned>(part), 2);
    text += ':';
  }
  sys::AppendDecimal(text, static_cast<unsigned>(local.tm_sec), 2);
  text += offset >= 0 ? " +" : " -";
  sys::AppendDecimal(text, static_cast<unsigned>(magnitude / 60), 2);
  sys::AppendDecimal(text, static_cast<unsigned>(magnitude % 60), 2);
  return text;
}

bool CMimeMessage::SetDate(int year, int month, int day, int hour, int minute, int second) {
  const std::string date = FormatDate(year, month, day, hour, minute, second);
  if (date.empty()) return false;
  SetFieldValue("Date", date);
  return true;
}

}  // namespace mime
