/*
 * Works out calendar fields and moments with chrono and integer arithmetic rather than the C
 * library, apart from LocalMoment. FromParts and DaysInMonth check a date's parts; UtcFields and
 * UtcMoment convert between a moment and its UTC fields, both ways with no time zone. LocalMoment
 * alone calls mktime, and each thread keeps one remembered answer keyed on the asked fields and
 * TZ.
 */
#include "sys/civil_time.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sys {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Expects a month from 1 to 12; another value indexes outside the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<CivilTime> CivilTime::FromParts(int year, int month, int day, int hour, int minute,
                                              int second) {
  // 2023-02-29 is refused because DaysInMonth(2023, 2) is 28.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  return CivilTime{year, month, day, hour, minute, second};
}

std::tm CivilTime::Fields() const {
  std::tm fields{};
  fields.tm_year = Year - 1900;
  fields.tm_mon = Month - 1;
  fields.tm_mday = Day;
  fields.tm_hour = Hour;
  fields.tm_min = Minute;
  fields.tm_sec = Second;
  fields.tm_isdst = -1;
  return fields;
}

bool UtcFields(std::time_t moment, std::tm* fields) {
  using namespace std::chrono;
  // About 32767 years either side of 1970: the range of chrono::year.
  constexpr std::time_t kLimit = 32766LL * 366 * 86400;
  if (moment > kLimit || moment < -kLimit) return false;
  const sys_seconds at{seconds{moment}};
  // Flooring rounds negative moments down: -1 falls on 1969-12-31, 86399 seconds into that day, so
  // the hour is 23.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const std::time_t second_of_day = (at - day).count();
  *fields = std::tm{};
  fields->tm_year = static_cast<int>(date.year()) - 1900;
  fields->tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  fields->tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  fields->tm_hour = static_cast<int>(second_of_day / 3600);
  fields->tm_min = static_cast<int>(second_of_day / 60 % 60);
  fields->tm_sec = static_cast<int>(second_of_day % 60);
  fields->tm_wday = static_cast<int>(weekday{day}.c_encoding());
  fields->tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
  return true;
}

namespace {

// The day number (days since 1970-01-01) of the first of `month` (1 to 12)
// of `year`, in the proleptic Gregorian calendar, for any year an int holds.
long long FirstOfMonth(long long year, unsigned month) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the end of that year.
  year -= month <= 2 ? 1 : 0;
  // Rounds toward minus infinity for negative years, so each era of 400 years holds years 0 to 399
  // of itself.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  // March gives 0; January gives (153 * 10 + 2) / 5 = 306.
  const long long day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // FirstOfMonth(1970, 1) comes out as 0: year 1969, era 4, year of era 369, day of year 306, 369
  // * 365 + 92 - 3 + 306 = 135080, 4 * 146097 + 135080 = 719468.
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

std::time_t UtcMoment(const std::tm& fields) {
  // Months out of range move the year, the rest adds up as it is.
  long long month = fields.tm_mon;
  // tm_mon 13 moves to the next year's month 1; tm_mon -1 leaves -1 after %, which the step below
  // makes December of the year before.
  long long year = fields.tm_year + 1900LL + month / 12;
  month %= 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const long long day_number =
      FirstOfMonth(year, static_cast<unsigned>(month + 1)) + fields.tm_mday - 1LL;
  return static_cast<std::time_t>(day_number * 86400 + fields.tm_hour * 3600LL +
                                  fields.tm_min * 60LL + fields.tm_sec);
}

std::time_t LocalMoment(std::tm* fields) {
  struct Answer {
    bool Known = false;
    std::string Zone;  // TZ when it was worked out
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, IsDst = 0;
    std::tm Normal{};
    std::time_t Moment = -1;
  };
  // One entry per thread needs no lock and is replaced by each call with other fields or another
  // TZ.
  thread_local Answer last;
  const char* zone = std::getenv("TZ");
  const std::string_view zone_name = zone ? zone : "";
  // The fields as asked, before mktime normalises them, form the key of the remembered answer.
  const std::tm asked = *fields;
  if (last.Known && last.Year == asked.tm_year && last.Month == asked.tm_mon &&
      last.Day == asked.tm_mday && last.Hour == asked.tm_hour && last.Minute == asked.tm_min &&
      last.Second == asked.tm_sec && last.IsDst == asked.tm_isdst && last.Zone == zone_name) {
    *fields = last.Normal;
    return last.Moment;
  }
  // A result of -1 is remembered too, so the same failing fields do not reach mktime again.
  const std::time_t moment = std::mktime(fields);
  last.Known = true;
  last.Zone = zone_name;
  last.Year = asked.tm_year;
  last.Month = asked.tm_mon;
  last.Day = asked.tm_mday;
  last.Hour = asked.tm_hour;
  last.Minute = asked.tm_min;
  last.Second = asked.tm_sec;
  last.IsDst = asked.tm_isdst;
  last.Normal = *fields;
  last.Moment = moment;
  return moment;
}

}  // namespace sys
