#include "sys/civil_time.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sys {

bool UtcFields(std::time_t moment, std::tm* fields) {
  using namespace std::chrono;
  // About 32767 years either side of 1970: the range of chrono::year.
  constexpr std::time_t kLimit = 32766LL * 366 * 86400;
  if (moment > kLimit || moment < -kLimit) return false;
  const sys_seconds at{seconds{moment}};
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

std::time_t UtcMoment(const std::tm& fields) {
  using namespace std::chrono;
  // Months out of range move the year, the rest adds up as it is.
  long long month = fields.tm_mon;
  long long year = fields.tm_year + 1900LL + month / 12;
  month %= 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const sys_days first{std::chrono::year{static_cast<int>(year)} /
                       std::chrono::month{static_cast<unsigned>(month + 1)} / 1};
  const long long day_number = first.time_since_epoch().count() + fields.tm_mday - 1LL;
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
  thread_local Answer last;
  const char* zone = std::getenv("TZ");
  const std::string_view zone_name = zone ? zone : "";
  const std::tm asked = *fields;
  if (last.Known && last.Year == asked.tm_year && last.Month == asked.tm_mon &&
      last.Day == asked.tm_mday && last.Hour == asked.tm_hour && last.Minute == asked.tm_min &&
      last.Second == asked.tm_sec && last.IsDst == asked.tm_isdst && last.Zone == zone_name) {
    *fields = last.Normal;
    return last.Moment;
  }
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
