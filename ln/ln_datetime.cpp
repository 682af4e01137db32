/*
 * Converts between calendar dates and times and the packed 8-byte stored form of LNDatetime. Dates
 * are held as Julian day numbers: FromParts and FromDate check their input and convert it with
 * JulianDay, and GetDate converts back with CivilDate. FromRawValue and GetRawValue pack and
 * unpack the day, time of day, time flag and biased zone into one 64-bit word. AdjustTimeZone
 * moves the day and time together so that the instant stays the same, and GetText formats through
 * GetDate and GetTime.
 */
#include "ln/ln_datetime.h"

#include <cstdio>

namespace {

// 8,640,000 hundredths in a day, which fits the 24 time bits of the stored form (at most
// 16,777,215).
constexpr int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;
constexpr int kMaxZoneMinutes = 24 * 60 - 1;

// Julian day number of a proleptic Gregorian date.
int32_t JulianDay(int year, int month, int day) {
  // a is 1 for January and February and 0 otherwise, so those months count as months 10 and 11 of
  // the year before and a leap day falls at its end. Example: 1 January 2000 gives a=1, y=6799,
  // m=10, and the result is 2451545.
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of JulianDay: 2451545 gives 2000, 1, 1. m counts months from March, so m/10 is 1 only
// for January and February, which move forward into the next calendar year.
void CivilDate(int32_t jdn, int* year, int* month, int* day) {
  int a = jdn + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  *day = e - (153 * m + 2) / 5 + 1;
  *month = m + 3 - 12 * (m / 10);
  *year = 100 * b + d - 4800 + m / 10;
}

bool ValidDate(int year, int month, int day) {
  // Years below 1 are rejected, so every valid day number is positive and can never match the null
  // day 0.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2000 is a leap year, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= days;
}

// The 8-byte form, as one little-endian 64-bit word:
//   bits  0-23  hundredths of a second since local midnight
//   bit   24    1 when the value has a time of day
//   bits 25-36  zone offset in minutes east of UTC, plus 2048
//   bits 37-63  Julian day number of the local date (0: null)
constexpr int kZoneBias = 2048;

}  // namespace

LNDatetime LNDatetime::FromParts(int year, int month, int day, int hour, int minute, int second,
                                 int hundredths, int zone_minutes) {
  if (!ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || hundredths < 0 || hundredths > 99 ||
      zone_minutes < -kMaxZoneMinutes || zone_minutes > kMaxZoneMinutes)
    throw LNError(LNERR_ITEM_VALUE_DAMAGED);
  LNDatetime value;
  value.julian_day_ = JulianDay(year, month, day);
  value.hundredths_ = ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
  value.zone_minutes_ = zone_minutes;
  value.has_time_ = true;
  return value;
}

LNDatetime LNDatetime::FromDate(int year, int month, int day) {
  if (!ValidDate(year, month, day)) throw LNError(LNERR_ITEM_VALUE_DAMAGED);
  LNDatetime value;
  value.julian_day_ = JulianDay(year, month, day);
  return value;
}

LNDatetime LNDatetime::FromRawValue(const void* bytes, size_t size) {
  if (!bytes || size < 8) throw LNError(LNERR_ITEM_VALUE_DAMAGED);
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t word = 0;
  // Bytes are read from the highest address down, so p[0] ends up as the lowest byte of the
  // little-endian word.
  for (int i = 7; i >= 0; --i) word = (word << 8) | p[i];
  LNDatetime value;
  if (word == 0) return value;
  int64_t hundredths = static_cast<int64_t>(word & 0xFFFFFF);
  bool has_time = (word >> 24) & 1;
  int zone = static_cast<int>((word >> 25) & 0xFFF) - kZoneBias;
  int64_t jdn = static_cast<int64_t>(word >> 37);
  // All 64 bits belong to some field, so a word that passes these checks gives back the same bytes
  // through GetRawValue.
  if (jdn == 0 || hundredths >= kHundredthsPerDay || (!has_time && hundredths != 0) ||
      zone < -kMaxZoneMinutes || zone > kMaxZoneMinutes)
    throw LNError(LNERR_ITEM_VALUE_DAMAGED);
  value.julian_day_ = static_cast<int32_t>(jdn);
  value.hundredths_ = static_cast<int32_t>(hundredths);
  value.zone_minutes_ = zone;
  value.has_time_ = has_time;
  return value;
}

std::array<uint8_t, 8> LNDatetime::GetRawValue() const {
  std::array<uint8_t, 8> bytes{};
  if (IsNull()) return bytes;
  uint64_t word = static_cast<uint64_t>(hundredths_) & 0xFFFFFF;
  if (has_time_) word |= 1ULL << 24;
  // The bias makes the zone non-negative: -1439 to 1439 becomes 609 to 3487, inside the 12 bits
  // 25-36.
  word |= static_cast<uint64_t>(zone_minutes_ + kZoneBias) << 25;
  word |= static_cast<uint64_t>(julian_day_) << 37;
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  return bytes;
}

void LNDatetime::GetDate(LNINT* month, LNINT* day, LNINT* year) const {
  int y = 0, m = 0, d = 0;
  if (!IsNull()) CivilDate(julian_day_, &y, &m, &d);
  if (month) *month = m;
  if (day) *day = d;
  if (year) *year = y;
}

void LNDatetime::GetTime(LNINT* hour, LNINT* minute, LNINT* second, LNINT* hundredths) const {
  int32_t h = has_time_ ? hundredths_ : 0;
  // An hour is 360000 hundredths and a minute 6000: 372345 gives 1 h, 2 min, 3 s, 45 hundredths.
  if (hour) *hour = h / 360000;
  if (minute) *minute = h / 6000 % 60;
  if (second) *second = h / 100 % 60;
  if (hundredths) *hundredths = h % 100;
}

LNSTATUS LNDatetime::AdjustTimeZone(LNINT zone_minutes) {
  if (zone_minutes < -kMaxZoneMinutes || zone_minutes > kMaxZoneMinutes)
    return LNERR_ITEM_VALUE_DAMAGED;
  if (!IsNull() && has_time_) {
    // The whole timeline is counted in hundredths, so a shift across midnight carries into the
    // day: 23:30 at zone 0 moved to zone 60 gives 00:30 on the next day.
    int64_t total = static_cast<int64_t>(julian_day_) * kHundredthsPerDay + hundredths_ +
                    static_cast<int64_t>(zone_minutes - zone_minutes_) * 6000;
    julian_day_ = static_cast<int32_t>(total / kHundredthsPerDay);
    hundredths_ = static_cast<int32_t>(total % kHundredthsPerDay);
  }
  zone_minutes_ = zone_minutes;
  return LNNOERROR;
}

LNString LNDatetime::GetText() const {
  if (IsNull()) return LNString();
  LNINT month, day, year, hour, minute, second;
  GetDate(&month, &day, &year);
  char buffer[48];
  if (!has_time_) {
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", month, day, year);
  } else {
    // The hundredths pointer is left out, so the text drops fractions of a second.
    GetTime(&hour, &minute, &second);
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", month, day, year, hour,
                  minute, second);
  }
  return LNString(buffer);
}
