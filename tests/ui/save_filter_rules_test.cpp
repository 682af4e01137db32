// The export options without the dialog: destination, manual ranges and
// predefined periods as OK stores them.
#include "engine/save_filter_rules.h"

#include <gtest/gtest.h>

#include "sys/civil_time.h"
#include "tests/ui/ui_test_support.h"

namespace {

std::tm Day(int year, int month, int day, int hour = 10, int minute = 30) {
  std::tm t = sys::CivilTime{year, month, day, hour, minute}.Fields();
  std::mktime(&t);
  return t;
}

double Ole(int year, int month, int day, int hour = 0, int minute = 0) {
  return app::OleDateTime::FromParts(year, month, day, hour, minute).Value;
}

class ExportOptions : public ::testing::Test {
 protected:
  ExportOptions() : rules(w.app, w.prompter, w.chooser) {
    w.app.Settings.DateRanges.push_back({});  // left from an earlier opening
    rules.Open(now);
  }
  void AddRange(std::tm start, std::tm end) {
    rules.Start = start;
    rules.End = end;
    rules.Add();
  }

  testing_support::WindowWorld w;
  const std::tm now = Day(2015, 3, 11);  // a Wednesday
  engine::SaveFilterRules rules;
};

TEST_F(ExportOptions, OpensInPredefinedModeWithTodayAndNoRanges) {
  EXPECT_TRUE(w.app.Settings.DateRanges.empty());
  EXPECT_FALSE(rules.Manual());
  EXPECT_TRUE(rules.PeriodListEnabled());
  EXPECT_FALSE(rules.ManualControlsEnabled());
  EXPECT_EQ(rules.PeriodIndex, 0);
  EXPECT_EQ(engine::RangeDateText(rules.Start), "Wednesday, March 11, 2015");
  EXPECT_EQ(engine::RangeDateText(Day(2015, 3, 8)), "Sunday, March 08, 2015");
  EXPECT_TRUE(rules.Destination.empty());
}

TEST_F(ExportOptions, OkChecksTheDestinationAndStoresItWithASeparator) {
  struct Case {
    std::string destination;
    bool accepted;
  };
  const std::string folder = w.scratch.Path();
  const Case cases[] = {{"", false},
                        {folder + "missing", false},
                        {folder.substr(0, folder.size() - 1), true},
                        {folder, true},
                        {"/proc", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    w.prompter.messages.clear();
    w.app.DestinationFolder.clear();
    rules.Destination = c.destination;
    EXPECT_EQ(rules.Ok(now), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(w.app.DestinationFolder, folder);
      EXPECT_TRUE(w.prompter.messages.empty());
    } else {
      ASSERT_EQ(w.prompter.messages.size(), 1u);
      EXPECT_EQ(w.prompter.messages[0],
                c.destination == "/proc"
                    ? "No file can be written in the destination folder: /proc"
                    : "Please select valid folder path to save the converted files.");
    }
  }
}

TEST_F(ExportOptions, BrowseRefusesAFolderThatCannotTakeTheOutput) {
  rules.Destination = "/kept";
  w.chooser.paths = {"/proc", std::nullopt, w.scratch.Path()};
  rules.Browse();  // no file can be made in /proc
  EXPECT_EQ(rules.Destination, "/kept");
  EXPECT_EQ(w.prompter.messages,
            std::vector<std::string>{"No file can be written in the destination folder: /proc"});
  rules.Browse();  // cancelled
  EXPECT_EQ(rules.Destination, "/kept");
  rules.Browse();
  EXPECT_EQ(rules.Destination, w.scratch.Path());
  EXPECT_EQ(w.prompter.messages.size(), 1u);
}

TEST_F(ExportOptions, ManualRangesFollowTheListRowForRow) {
  rules.ChooseManual(true);
  EXPECT_TRUE(rules.ManualControlsEnabled());
  EXPECT_FALSE(rules.PeriodListEnabled());
  rules.Destination = w.scratch.Path();
  EXPECT_FALSE(rules.Ok(now));
  EXPECT_EQ(w.prompter.messages.back(), "Please add at least one date range for saving.");

  AddRange(Day(2015, 3, 2), Day(2015, 3, 1));
  EXPECT_EQ(w.prompter.messages.back(), "End date should be greater than Start date");
  AddRange(Day(2015, 1, 1), Day(2015, 1, 1));  // one day is a range
  AddRange(Day(2015, 1, 1), Day(2015, 1, 1));  // listed already
  AddRange(Day(2015, 2, 1), Day(2015, 2, 3));
  AddRange(Day(2015, 3, 1), Day(2015, 3, 5));
  ASSERT_EQ(rules.Rows().size(), 3u);
  rules.SelectedRow = -1;
  rules.Remove();  // nothing chosen: nothing removed
  rules.SelectedRow = 1;
  rules.Remove();
  ASSERT_EQ(rules.Rows().size(), 2u);
  EXPECT_EQ(rules.Rows()[0].Start, "Thursday, January 01, 2015");
  EXPECT_EQ(rules.Rows()[1].End, "Thursday, March 05, 2015");
  ASSERT_EQ(w.app.Settings.DateRanges.size(), 2u);
  EXPECT_EQ(w.app.Settings.DateRanges[0].Start.Value, Ole(2015, 1, 1, 10, 30));
  EXPECT_EQ(w.app.Settings.DateRanges[1].Start.Value, Ole(2015, 3, 1, 10, 30));
  EXPECT_TRUE(rules.Ok(now));
  EXPECT_EQ(w.app.Settings.DateRanges.size(), 2u);
}

TEST_F(ExportOptions, APredefinedPeriodReplacesManualRanges) {
  struct Case {
    int index;
    std::vector<std::pair<double, double>> ranges;
  };
  const Case cases[] = {
      {0, {}},
      {1, {{Ole(2015, 3, 2, 10, 30), Ole(2015, 3, 8, 10, 30)}}},
      {4, {{Ole(2014, 12, 1), Ole(2015, 2, 28)}}},
      {8, {{Ole(2013, 1, 1), Ole(2014, 12, 31)}}},
  };
  rules.Destination = w.scratch.Path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    rules.ChooseManual(true);
    AddRange(Day(2010, 1, c.index + 1), Day(2010, 2, 1));
    rules.ChooseManual(false);
    rules.PeriodIndex = c.index;
    ASSERT_TRUE(rules.Ok(now));
    std::vector<std::pair<double, double>> got;
    for (const auto& range : w.app.Settings.DateRanges)
      got.push_back({range.Start.Value, range.End.Value});
    EXPECT_EQ(got, c.ranges);
  }
}

}  // namespace
