// Calendar fields and moments without the C library's time-zone lock.
#pragma once

#include <ctime>
#include <optional>

namespace sys {

// A wall-clock date and time by its parts: month and day from 1, the
// proleptic Gregorian calendar.
struct CivilTime {
  int Year = 1970, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;

  // The time of these parts when they name a day of the years 1 to 9999
  // (29 February only in a leap year) and a time of day (seconds 0 to 59);
  // nothing otherwise.
  static std::optional<CivilTime> FromParts(int year, int month, int day, int hour = 0,
                                            int minute = 0, int second = 0);

  // The parts as C library calendar fields, with tm_isdst -1 so that mktime
  // works out whether summer time applies.
  std::tm Fields() const;
};

bool IsLeapYear(int year);
// 28 to 31; `month` from 1 to 12.
int DaysInMonth(int year, int month);

// The calendar fields of a moment in UTC, as gmtime_r gives them (with
// tm_wday and tm_yday), worked out by arithmetic: gmtime_r takes the C
// library's time-zone lock, which parallel conversions would queue on.
// False for a moment outside the years -32767 to 32767.
bool UtcFields(std::time_t moment, std::tm* fields);

// The moment of calendar fields read as UTC, as timegm gives it for fields
// in or out of their ranges (14 o'clock on day 32 is a day later), without
// changing the fields.
std::time_t UtcMoment(const std::tm& fields);

// mktime of local calendar fields: `fields` gets the normalised local
// fields (tm_wday, tm_isdst, tm_gmtoff...). The last answer of the calling
// thread is kept for the same fields and the same TZ, since the same date
// is asked for several times while one message is written. -1 when the
// time cannot be represented.
std::time_t LocalMoment(std::tm* fields);

}  // namespace sys
