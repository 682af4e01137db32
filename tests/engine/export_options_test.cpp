/*
 * Checks that each predefined period index turns a fixed Wednesday 10:30 into the expected start
 * and end dates, and that ValidateDestination accepts only an existing folder in which a file can
 * be made, appending a trailing "/" to it and leaving no probe file behind.
 */
#include "engine/export_options.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// std::tm counts years from 1900 and months from zero, so 115 is 2015 and 2 is March, and tm_wday
// 3 is a Wednesday; the fields not set here stay zero through value-initialisation.
std::tm Wednesday11March2015At1030() {
  std::tm t{};
  t.tm_year = 115;
  t.tm_mon = 2;
  t.tm_mday = 11;
  t.tm_hour = 10;
  t.tm_min = 30;
  t.tm_wday = 3;
  return t;
}

TEST(PredefinedPeriodRange, MatchesTheWorkedExamples) {
  using app::OleDateTime;
  // Expected ranges for the reference time: indexes 1 to 3 start one, two and three weeks before
  // Monday 9 March and end at 10:30 on Sunday 8 March, keeping the time of day; 4 to 6 span three,
  // six and nine whole months ending on 28 February, the last day of the month before; 7 to 9 span
  // one, two and three calendar years ending on 31 December 2014.
  const struct {
    int index;
    OleDateTime start, end;
  } cases[] = {
      {1, OleDateTime::FromParts(2015, 3, 2, 10, 30), OleDateTime::FromParts(2015, 3, 8, 10, 30)},
      {2, OleDateTime::FromParts(2015, 2, 23, 10, 30), OleDateTime::FromParts(2015, 3, 8, 10, 30)},
      {3, OleDateTime::FromParts(2015, 2, 16, 10, 30), OleDateTime::FromParts(2015, 3, 8, 10, 30)},
      {4, OleDateTime::FromParts(2014, 12, 1), OleDateTime::FromParts(2015, 2, 28)},
      {5, OleDateTime::FromParts(2014, 9, 1), OleDateTime::FromParts(2015, 2, 28)},
      {6, OleDateTime::FromParts(2014, 6, 1), OleDateTime::FromParts(2015, 2, 28)},
      {7, OleDateTime::FromParts(2014, 1, 1), OleDateTime::FromParts(2014, 12, 31)},
      {8, OleDateTime::FromParts(2013, 1, 1), OleDateTime::FromParts(2014, 12, 31)},
      {9, OleDateTime::FromParts(2012, 1, 1), OleDateTime::FromParts(2014, 12, 31)},
  };
  for (const auto& c : cases) {
    auto range = engine::PredefinedPeriodRange(c.index, Wednesday11March2015At1030());
    ASSERT_TRUE(range) << c.index;
    // Value is compared with a tolerance rather than exactly, and a failure names the period by
    // its text in kPredefinedPeriods, which this loop indexes up to 9.
    EXPECT_NEAR(range->Start.Value, c.start.Value, 1e-6) << engine::kPredefinedPeriods[c.index];
    EXPECT_NEAR(range->End.Value, c.end.Value, 1e-6) << engine::kPredefinedPeriods[c.index];
  }
  // Index 0 yields an empty result, not a range.
  EXPECT_FALSE(engine::PredefinedPeriodRange(0, Wednesday11March2015At1030()));
}

TEST(ValidateDestination, AcceptsOnlyAnExistingFolder) {
  testing_support::ScratchDir dir;
  testing_support::WriteFileBytes(dir / "file", "x");
  std::string destination;
  EXPECT_EQ(engine::ValidateDestination(dir / "missing", destination),
            engine::kInvalidDestinationMessage);
  EXPECT_EQ(engine::ValidateDestination(dir / "file", destination),
            engine::kInvalidDestinationMessage);
  EXPECT_EQ(engine::ValidateDestination("", destination), engine::kInvalidDestinationMessage);
  // The expectation below shows that dir.Path() ends in a separator; dropping it checks that the
  // separator is added back.
  std::string folder = dir.Path().substr(0, dir.Path().size() - 1);
  EXPECT_EQ(engine::ValidateDestination(folder, destination), "");
  EXPECT_EQ(destination, folder + "/");
  // The file made to try the folder is gone again.
  size_t entries = 0;
  // Only the "file" made above may remain, so any file the validation created to test writing must
  // have been removed.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    entries += !entry.path().empty();
  EXPECT_EQ(entries, 1u);  // "file"
}

TEST(ValidateDestination, RefusesAFolderWhereNoFileCanBeMade) {
  // Not even the superuser can make a file in /proc.
  std::string destination = "unchanged";
  // On refusal the message is the prefix followed by the path as given, and the output argument
  // keeps its old value.
  EXPECT_EQ(engine::ValidateDestination("/proc", destination),
            std::string(engine::kUnwritableDestinationPrefix) + "/proc");
  EXPECT_EQ(destination, "unchanged");
}

}  // namespace
