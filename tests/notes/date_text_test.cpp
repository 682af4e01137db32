// The readers' date texts read back: the strict reading takes only a whole
// date and time that exist, the lenient one the numbers that are there.
#include "notes/date_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

// Each case states whether ParseDateText reads the text and, if it does, the CivilTime it must
// give. The refused cases cover dates or times that do not exist (2/29/2023, 4/31, month 13, hour
// 24, year 0), a missing time or seconds, a trailing blank, dashes and a doubled blank.
TEST(DateText, StrictReadingTakesOnlyWholeExistingDatesAndTimes) {
  const struct {
    std::string_view text;
    bool read;
    sys::CivilTime want;
  } cases[] = {
      {"3/7/2011 9:5:0", true, {2011, 3, 7, 9, 5, 0}},
      {"12/31/1999 23:59:59", true, {1999, 12, 31, 23, 59, 59}},
      {"2/29/2024 00:00:00", true, {2024, 2, 29, 0, 0, 0}},
      {"2/29/2023 0:0:0", false, {}},
      {"4/31/2011 0:0:0", false, {}},
      {"13/1/2011 0:0:0", false, {}},
      {"3/7/2011 24:0:0", false, {}},
      {"3/7/0 0:0:0", false, {}},
      {"3/7/2011", false, {}},
      {"3/7/2011 9:5", false, {}},
      {"3/7/2011 9:5:0 ", false, {}},
      {"3-7-2011 9:5:0", false, {}},
      {"3/7/2011  9:5:0", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = notes::ParseDateText(c.text);
    // A wrong yes or no ends the whole test, because ASSERT returns from the test function. The
    // continue below skips the refused cases, so the field checks never read an empty optional.
    ASSERT_EQ(got.has_value(), c.read);
    if (!got) continue;
    EXPECT_EQ(got->Year, c.want.Year);
    EXPECT_EQ(got->Month, c.want.Month);
    EXPECT_EQ(got->Day, c.want.Day);
    EXPECT_EQ(got->Hour, c.want.Hour);
    EXPECT_EQ(got->Minute, c.want.Minute);
    EXPECT_EQ(got->Second, c.want.Second);
  }
}

// Parts come in text order: month, day, year, hour, minute, second. Numbers that are missing come
// back as 0, and separators other than slashes are accepted.
TEST(DateText, LenientReadingTakesTheNumbersThatAreThere) {
  const struct {
    std::string_view text;
    bool read;
    std::array<int, 6> want;
  } cases[] = {
      {"3/7/2011 9:5:0", true, {3, 7, 2011, 9, 5, 0}},
      {"3/7/2011", true, {3, 7, 2011, 0, 0, 0}},
      {"3-7-2011T9", true, {3, 7, 2011, 9, 0, 0}},
      {"3/7/2011 x", true, {3, 7, 2011, 0, 0, 0}},
      {"13/7/2011 x", false, {13, 7, 2011, 0, 0, 0}},
      {"13/7/2011", false, {13, 7, 2011, 0, 0, 0}},
      {"3/32/2011", false, {3, 32, 2011, 0, 0, 0}},
      {"3/7", false, {3, 7, 0, 0, 0, 0}},
      {"x", false, {0, 0, 0, 0, 0, 0}},
      {"", false, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Every slot starts at -1, so the check below proves that all six are written even when the
    // call returns false. For example, "13/7/2011" is refused yet still yields 13, 7 and 2011.
    int parts[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(notes::ParseDateTextLeniently(c.text, parts), c.read);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(parts[i], c.want[i]) << "part " << i;
  }
}

}  // namespace
