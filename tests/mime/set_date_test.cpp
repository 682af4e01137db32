// The Date field in several time zones: UTC, half-hour zones, zones on both
// sides of a daylight-saving change, day and month boundaries between local
// time and UTC, and moments before 1970.
#include <gtest/gtest.h>

#include <string>

#include "mime/mime_message.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CMimeMessage;
using mime_test::ScopedTimeZone;

std::string Date(int y, int mo, int d, int h, int mi, int s) {
  CMimeMessage message;
  if (!message.SetDate(y, mo, d, h, mi, s)) return "(none)";
  return message.GetFieldValue("Date");
}

TEST(SetDate, Utc) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(Date(2009, 3, 5, 14, 7, 9), "Thu, 5 Mar 2009 14:07:09 +0000");
  EXPECT_EQ(Date(2024, 12, 31, 23, 59, 59), "Tue, 31 Dec 2024 23:59:59 +0000");
  EXPECT_EQ(Date(1970, 1, 1, 0, 0, 0), "Thu, 1 Jan 1970 00:00:00 +0000");
}

TEST(SetDate, HalfHourZoneAheadOfUtc) {
  ScopedTimeZone zone("Asia/Kolkata");
  EXPECT_EQ(Date(2009, 3, 5, 14, 7, 9), "Thu, 5 Mar 2009 14:07:09 +0530");
  // Local day 1, UTC day 28 of the month before: the day difference is +1.
  EXPECT_EQ(Date(2009, 3, 1, 2, 0, 0), "Sun, 1 Mar 2009 02:00:00 +0530");
  EXPECT_EQ(Date(2009, 3, 5, 0, 10, 0), "Thu, 5 Mar 2009 00:10:00 +0530");
}

TEST(SetDate, ZoneBehindUtcAcrossAMonthBoundary) {
  ScopedTimeZone zone("America/New_York");
  EXPECT_EQ(Date(2009, 1, 15, 10, 0, 0), "Thu, 15 Jan 2009 10:00:00 -0500");
  // Local day 31, UTC day 1 of the next month: the day difference is -1.
  EXPECT_EQ(Date(2009, 1, 31, 22, 0, 0), "Sat, 31 Jan 2009 22:00:00 -0500");
}

// The offset names the moment exactly: standard time before a change,
// daylight-saving time after it (and the other way round in autumn).
TEST(SetDate, BothSidesOfTheSpringChange) {
  ScopedTimeZone zone("America/New_York");
  EXPECT_EQ(Date(2009, 3, 8, 1, 59, 59), "Sun, 8 Mar 2009 01:59:59 -0500");
  EXPECT_EQ(Date(2009, 3, 8, 3, 0, 0), "Sun, 8 Mar 2009 03:00:00 -0400");
  EXPECT_EQ(Date(2009, 7, 4, 12, 0, 0), "Sat, 4 Jul 2009 12:00:00 -0400");
}

TEST(SetDate, BothSidesOfTheAutumnChange) {
  ScopedTimeZone zone("America/New_York");
  EXPECT_EQ(Date(2009, 10, 31, 23, 0, 0), "Sat, 31 Oct 2009 23:00:00 -0400");
  EXPECT_EQ(Date(2009, 11, 1, 3, 0, 0), "Sun, 1 Nov 2009 03:00:00 -0500");
}

TEST(SetDate, SouthernHalfHourZoneWithDaylightSaving) {
  ScopedTimeZone zone("Australia/Adelaide");
  EXPECT_EQ(Date(2009, 6, 15, 9, 30, 0), "Mon, 15 Jun 2009 09:30:00 +0930");  // standard time
  EXPECT_EQ(Date(2009, 1, 15, 9, 30, 0), "Thu, 15 Jan 2009 09:30:00 +1030");  // daylight saving
  // Local day 1, UTC still the last day of the month before.
  EXPECT_EQ(Date(2009, 7, 1, 5, 0, 0), "Wed, 1 Jul 2009 05:00:00 +0930");
}

TEST(SetDate, NegativeHalfHourZone) {
  ScopedTimeZone zone("America/St_Johns");
  EXPECT_EQ(Date(2009, 1, 10, 8, 0, 0), "Sat, 10 Jan 2009 08:00:00 -0330");
  EXPECT_EQ(Date(2009, 7, 10, 8, 0, 0), "Fri, 10 Jul 2009 08:00:00 -0230");
}

// Liberia kept an offset of -0:44:30 until 1972: whole minutes of the two
// clock readings, as before.
TEST(SetDate, ZoneWhoseOffsetHasSeconds) {
  ScopedTimeZone zone("Africa/Monrovia");
  EXPECT_EQ(Date(1971, 6, 1, 12, 0, 0), "Tue, 1 Jun 1971 12:00:00 -0044");
}

TEST(SetDate, OutOfRangePartsAreNormalised) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(Date(2009, 2, 30, 25, 0, 0), "Tue, 3 Mar 2009 01:00:00 +0000");
}

TEST(SetDate, NoDateBefore1970) {
  {
    ScopedTimeZone zone("UTC");
    EXPECT_EQ(Date(1969, 12, 31, 23, 59, 59), "(none)");
    EXPECT_EQ(Date(1965, 6, 1, 12, 0, 0), "(none)");
  }
  {
    ScopedTimeZone zone("Asia/Kolkata");
    EXPECT_EQ(Date(1970, 1, 1, 0, 0, 0), "(none)");  // still 1969 in UTC
    EXPECT_EQ(Date(1970, 1, 1, 5, 30, 0), "Thu, 1 Jan 1970 05:30:00 +0530");
  }
  ScopedTimeZone zone("UTC");
  CMimeMessage message;
  EXPECT_FALSE(message.SetDate(1969, 7, 20, 20, 17, 0));
  EXPECT_EQ(message.GetField("Date"), nullptr);
}

TEST(SetDate, ReplacesAnEarlierDateInPlace) {
  ScopedTimeZone zone("UTC");
  CMimeMessage message;
  message.SetDate(2009, 3, 5, 14, 7, 9);
  message.SetFieldValue("Subject", "s");
  message.SetDate(2010, 1, 2, 3, 4, 5);
  ASSERT_EQ(message.GetFields().size(), 2u);
  EXPECT_EQ(message.GetFields()[0].GetValue(), "Sat, 2 Jan 2010 03:04:05 +0000");
}

}  // namespace
