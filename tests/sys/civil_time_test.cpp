// Calendar arithmetic against the C library it stands in for, and the kept
// local answer following a change of zone.
#include "sys/civil_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "sys/digits.h"
#include "tests/support/scoped_time_zone.h"

namespace {

using testing_support::ScopedTimeZone;

// Only the calendar fields and the weekday and day-of-year are compared; tm_isdst and any zone
// fields are left out.
void ExpectSameFields(const std::tm& got, const std::tm& want) {
  EXPECT_EQ(got.tm_year, want.tm_year);
  EXPECT_EQ(got.tm_mon, want.tm_mon);
  EXPECT_EQ(got.tm_mday, want.tm_mday);
  EXPECT_EQ(got.tm_hour, want.tm_hour);
  EXPECT_EQ(got.tm_min, want.tm_min);
  EXPECT_EQ(got.tm_sec, want.tm_sec);
  EXPECT_EQ(got.tm_wday, want.tm_wday);
  EXPECT_EQ(got.tm_yday, want.tm_yday);
}

// Moments around the epoch, leap days, century years and far away.
std::vector<std::time_t> Moments() {
  std::vector<std::time_t> moments = {
      0,          -1,          86399,        86400,        951782400,  951868799,
      4107542399, -2208988800, -62135596800, 253402300799, 1234567890, -123456789};
  // The sweep adds about 1,190 samples between -5e9 and 5e9 seconds; each step is 97 days plus
  // 3607 seconds, so successive samples fall on different times of day and, as 97 mod 7 is 6, on
  // different weekdays.
  for (std::time_t t = -5000000000; t < 5000000000; t += 86400LL * 97 + 3607) moments.push_back(t);
  return moments;
}

TEST(CivilTime, UtcFieldsAreGmtimes) {
  for (const std::time_t t : Moments()) {
    SCOPED_TRACE(t);
    std::tm want{};
    ASSERT_NE(gmtime_r(&t, &want), nullptr);
    std::tm got{};
    ASSERT_TRUE(sys::UtcFields(t, &got));
    ExpectSameFields(got, want);
  }
  std::tm unused{};
  // A moment this far from the epoch must be reported as a failure rather than filled in.
  EXPECT_FALSE(sys::UtcFields(2000000000000000LL, &unused));
}

// Every sampled moment must survive a round trip through UtcFields, and hand-built fields must
// normalise exactly as timegm does.
TEST(CivilTime, UtcMomentIsTimegmAlsoForFieldsOutOfRange) {
  for (const std::time_t t : Moments()) {
    std::tm fields{};
    ASSERT_TRUE(sys::UtcFields(t, &fields));
    EXPECT_EQ(sys::UtcMoment(fields), t);
  }
  const struct {
    int year, month, day, hour, minute, second;
  } cases[] = {{2009, 14, 1, 0, 0, 0},    {2009, -1, 31, 0, 0, 0},   {2009, -13, 1, 0, 0, 0},
               {2009, 1, 32, 25, 61, 61}, {2009, 2, 0, -1, 0, -1},   {2000, 1, 60, 0, 0, 0},
               {100000, 5, 1, 0, 0, 0},   {-50000, 2, 29, 12, 0, 0}, {1600, 1, 29, 0, 0, 0}};
  // tm_mon takes c.month unchanged, so months here count from zero: {2009, 14, 1} is month 14,
  // which timegm carries to March 2010, and {2009, -1, 31} reaches back into December 2008.
  for (const auto& c : cases) {
    std::tm fields{};
    fields.tm_year = c.year - 1900;
    fields.tm_mon = c.month;
    fields.tm_mday = c.day;
    fields.tm_hour = c.hour;
    fields.tm_min = c.minute;
    fields.tm_sec = c.second;
    // timegm rewrites its argument to normalised fields, so it gets a copy and UtcMoment sees the
    // same unnormalised inputs whichever call runs first.
    std::tm copy = fields;
    EXPECT_EQ(sys::UtcMoment(fields), timegm(&copy)) << c.year << "-" << c.month << "-" << c.day;
  }
}

// The same local fields name another moment in another zone, also when
// the answer for them was kept a moment before.
TEST(CivilTime, LocalMomentFollowsTheZone) {
  // The moment and UTC offset of 4 July 2009 at `hour`, local time.
  const auto ask = [](int hour, std::time_t (*convert)(std::tm*)) {
    std::tm fields{};
    fields.tm_year = 2009 - 1900;
    fields.tm_mon = 6;
    fields.tm_mday = 4;
    fields.tm_hour = hour;
    // With -1 the conversion decides for itself whether daylight saving applies; tm_gmtoff is read
    // after the call because the conversion fills it in.
    fields.tm_isdst = -1;
    const std::time_t t = convert(&fields);
    return std::make_pair(t, fields.tm_gmtoff);
  };
  // UTC comes first and last, so after New York and Kolkata the same fields must again give the
  // UTC answers rather than ones kept from the zone before.
  for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata", "UTC"}) {
    SCOPED_TRACE(zone);
    ScopedTimeZone scoped(zone);
    // Two rounds and the repeated hour 12 ask for the same fields twice in a row; hour 26 spills
    // over into 02:00 on 5 July.
    for (int round = 0; round < 2; ++round)
      for (const int hour : {12, 12, 26})
        EXPECT_EQ(ask(hour, sys::LocalMoment), ask(hour, std::mktime)) << hour;
  }
}

TEST(Digits, PaddedDecimalAndUpperCaseHex) {
  const struct {
    bool hex;
    std::uint64_t value;
    int width;
    const char* text;
  } cases[] = {{false, 0, 1, "0"},
               {false, 7, 2, "07"},
               {false, 123, 2, "123"},
               {false, 42, 6, "000042"},
               {true, 0xABCDEF, 8, "00ABCDEF"},
               {true, 0, 8, "00000000"},
               {true, 0xFFFFFFFFu, 8, "FFFFFFFF"},
               {true, 0x1F, 1, "1F"}};
  for (const auto& c : cases) {
    // The text starts with "x" so the functions must append, not overwrite; width is only a
    // minimum, so 123 at width 2 stays "123" and 0x1F at width 1 stays "1F".
    std::string text = "x";
    if (c.hex)
      sys::AppendHex(text, c.value, c.width);
    else
      sys::AppendDecimal(text, c.value, c.width);
    EXPECT_EQ(text, std::string("x") + c.text);
  }
  // Signed values, the most negative one too.
  const std::pair<std::int64_t, const char*> signed_cases[] = {{0, "0"},
                                                               {-1, "-1"},
                                                               {1970, "1970"},
                                                               {-50000, "-50000"},
                                                               {INT64_MIN, "-9223372036854775808"}};
  // INT64_MIN has no positive counterpart in int64, so its digits cannot come from negating the
  // value.
  for (const auto& [value, text] : signed_cases) {
    std::string out;
    sys::AppendSignedDecimal(out, value);
    EXPECT_EQ(out, text);
  }
}

}  // namespace

// Parts that name a real day and time give it back; the first impossible
// value of each part (a leap day off a leap year, hour 24...) gives nothing.
TEST(CivilTime, FromPartsTakesOnlyDaysAndTimesThatExist) {
  const struct {
    int year, month, day, hour, minute, second;
    bool exists;
  } cases[] = {
      {2024, 2, 29, 23, 59, 59, true}, {2023, 2, 29, 0, 0, 0, false}, {2000, 2, 29, 0, 0, 0, true},
      {1900, 2, 29, 0, 0, 0, false},   {2009, 4, 31, 0, 0, 0, false}, {2009, 12, 31, 0, 0, 0, true},
      {2009, 13, 1, 0, 0, 0, false},   {2009, 0, 1, 0, 0, 0, false},  {2009, 1, 0, 0, 0, 0, false},
      {1, 1, 1, 0, 0, 0, true},        {0, 1, 1, 0, 0, 0, false},     {9999, 12, 31, 0, 0, 0, true},
      {10000, 1, 1, 0, 0, 0, false},   {2009, 1, 1, 24, 0, 0, false}, {2009, 1, 1, 0, 60, 0, false},
      {2009, 1, 1, 0, 0, 60, false},   {2009, 1, 1, -1, 0, 0, false}};
  // Unlike tm, FromParts takes months from 1; the cases cover 2000 being a leap year while 1900 is
  // not, and years only from 1 to 9999.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                    << ":" << c.minute << ":" << c.second);
    const auto time = sys::CivilTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_EQ(time.has_value(), c.exists);
    if (!time) continue;
    // Fields gives the tm form back, with year offset by 1900, month from 0, and tm_isdst -1 so
    // local conversion may choose daylight saving itself.
    const std::tm fields = time->Fields();
    EXPECT_EQ(fields.tm_year + 1900, c.year);
    EXPECT_EQ(fields.tm_mon + 1, c.month);
    EXPECT_EQ(fields.tm_mday, c.day);
    EXPECT_EQ(fields.tm_hour, c.hour);
    EXPECT_EQ(fields.tm_min, c.minute);
    EXPECT_EQ(fields.tm_sec, c.second);
    EXPECT_EQ(fields.tm_isdst, -1);
  }
}
