/*
 * Checks OleDateTime against the day-count convention in which 1899-12-30 is 0 and the time of day
 * is the fraction of a day.
 */
#include "app/ole_date_time.h"

#include <gtest/gtest.h>

namespace {

TEST(OleDateTime, MatchesKnownValues) {
  // Noon adds 0.5. Before day 0 the hours count away from zero, so 1899-12-29 06:00 is -1 minus
  // 0.25.
  struct Case {
    int y, mo, d, h, mi, s;
    double value;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {2011, 3, 7, 12, 0, 0, 40609.5},
      {1899, 12, 29, 6, 0, 0, -1.25},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(app::OleDateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s).Value, c.value)
        << c.y << "-" << c.mo << "-" << c.d;
}

TEST(OleDateTime, DayDropsTheTimeAndRoundTrips) {
  auto t = app::OleDateTime::FromParts(2024, 2, 29, 23, 59, 59);
  ASSERT_TRUE(t.IsValid());
  // Day keeps only the whole days, which equals the same date at midnight.
  EXPECT_EQ(t.Day(), app::OleDateTime::FromParts(2024, 2, 29).Value);
  int y, m, d;
  t.GetDate(y, m, d);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
}

TEST(OleDateTime, RefusesImpossibleDates) {
  EXPECT_FALSE(app::OleDateTime::FromParts(2023, 2, 29).IsValid());
  EXPECT_FALSE(app::OleDateTime::FromParts(2023, 13, 1).IsValid());
  EXPECT_FALSE(app::OleDateTime::FromParts(0, 0, 0).IsValid());
}

}  // namespace
