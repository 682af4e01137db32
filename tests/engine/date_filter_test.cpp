/*
 * Tests engine::InDateRange, which returns 1 when a date falls inside any of the given ranges and
 * 0 otherwise. It compares whole calendar days, so the time of day never pushes a date off its
 * range's first or last day.
 */
#include "engine/date_filter.h"

#include <gtest/gtest.h>

namespace {

using app::DateRange;
using app::OleDateTime;

// Builds a range from two dates at midnight; because days are compared whole, the end date still
// covers its final second.
DateRange Range(int y1, int m1, int d1, int y2, int m2, int d2) {
  return {OleDateTime::FromParts(y1, m1, d1), OleDateTime::FromParts(y2, m2, d2)};
}

TEST(InDateRange, ComparesWholeCalendarDays) {
  const std::vector<DateRange> march = {Range(2011, 3, 1, 2011, 3, 31)};
  const std::vector<DateRange> one_day = {Range(2011, 3, 8, 2011, 3, 8)};
  const std::vector<DateRange> disjoint = {Range(2011, 1, 1, 2011, 1, 31),
                                           Range(2011, 6, 1, 2011, 6, 30)};
  const std::vector<DateRange> overlapping = {Range(2011, 1, 1, 2011, 3, 31),
                                              Range(2011, 3, 1, 2011, 4, 30)};
  const struct {
    const std::vector<DateRange>* ranges;
    OleDateTime date;
    // 1 when the date should pass the filter, 0 when it should be dropped.
    int expected;
  } cases[] = {
      {&march, OleDateTime::FromParts(2011, 3, 31, 23, 59, 59), 1},
      {&march, OleDateTime::FromParts(2011, 3, 1, 0, 0, 0), 1},
      {&march, OleDateTime::FromParts(2011, 4, 1, 0, 0, 1), 0},
      {&march, OleDateTime::FromParts(2011, 2, 28, 23, 59, 59), 0},
      {&one_day, OleDateTime::FromParts(2011, 3, 8, 0, 0, 0), 1},
      {&one_day, OleDateTime::FromParts(2011, 3, 8, 23, 59, 59), 1},
      {&one_day, OleDateTime::FromParts(2011, 3, 9, 0, 0, 0), 0},
      {&disjoint, OleDateTime::FromParts(2011, 1, 15, 12, 0, 0), 1},
      {&disjoint, OleDateTime::FromParts(2011, 6, 30, 12, 0, 0), 1},
      {&disjoint, OleDateTime::FromParts(2011, 3, 15, 12, 0, 0), 0},
      {&overlapping, OleDateTime::FromParts(2011, 3, 15, 12, 0, 0), 1},
      {&march, OleDateTime::FromParts(2011, 2, 30), 0},  // invalid date
  };
  for (const auto& c : cases) EXPECT_EQ(engine::InDateRange(*c.ranges, c.date), c.expected);
}

TEST(InDateRange, EmptyListLetsEverythingThrough) {
  // With no ranges every date passes, even the impossible February 30 that a non-empty list
  // rejects.
  EXPECT_EQ(engine::InDateRange({}, OleDateTime::FromParts(1990, 1, 1)), 1);
  EXPECT_EQ(engine::InDateRange({}, OleDateTime::FromParts(1990, 2, 30)), 1);
}

}  // namespace
