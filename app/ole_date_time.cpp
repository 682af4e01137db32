#include "app/ole_date_time.h"

#include <cmath>

#include "sys/civil_time.h"

namespace app {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr long long kOleEpochFromUnix = -25569;  // 1899-12-30 in days since 1970-01-01

}  // namespace

OleDateTime OleDateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
  OleDateTime result;
  if (year < 100 || !sys::CivilTime::FromParts(year, month, day, hour, minute, second)) {
    result.DateStatus = Invalid;
    return result;
  }
  long long days = DaysFromCivil(year, month, day) - kOleEpochFromUnix;
  double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Before the epoch the OLE form counts the time of day forward from the
  // negative day number.
  result.Value = days >= 0 ? days + fraction : days - fraction;
  return result;
}

double OleDateTime::Day() const { return Value >= 0 ? std::floor(Value) : std::ceil(Value); }

void OleDateTime::GetDate(int& year, int& month, int& day) const {
  long long z = static_cast<long long>(Day()) + kOleEpochFromUnix + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace app
