/*
 * Carries out the export options dialog's actions on its own fields and on the application's
 * settings, which it edits in place: Add and Remove keep rows_ and Settings.DateRanges index for
 * index, and Ok stores the checked destination and, in predefined mode, the chosen period's range.
 */
#include "engine/save_filter_rules.h"

#include <cstdio>
#include <strings.h>

#include "engine/export_options.h"

namespace engine {
namespace {

app::OleDateTime ToOle(const std::tm& t) {
  // tm counts years from 1900 and months from 0: tm_year 115 with tm_mon 2 is March 2015.
  return app::OleDateTime::FromParts(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                                     t.tm_sec);
}

}  // namespace

std::string RangeDateText(const std::tm& date) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  // The weekday is worked out from the date so that a picker's tm need not
  // carry it.
  std::tm copy = date;
  // -1 lets mktime settle daylight saving; mktime fills tm_wday in the copy, and the modulo keeps
  // both indexes inside the tables.
  copy.tm_isdst = -1;
  std::mktime(&copy);
  char text[96];
  std::snprintf(text, sizeof text, "%s, %s %02d, %d", kDays[copy.tm_wday % 7],
                kMonths[copy.tm_mon % 12], copy.tm_mday, copy.tm_year + 1900);
  return text;
}

void SaveFilterRules::ShowMessage(const std::string& text) {
  prompter_.ShowMessage(text, app::kProductTitle, sys::PromptIcon::Information);
}

void SaveFilterRules::Open(const std::tm& now) {
  Destination.clear();
  manual_ = false;
  PeriodIndex = 0;
  Start = now;
  End = now;
  rows_.clear();
  SelectedRow = -1;
  app_.Settings.DateRanges.clear();
}

void SaveFilterRules::Browse() {
  std::optional<std::string> folder = chooser_.ChooseFolder("Select Folder");
  if (!folder) return;
  // A folder that cannot take the output is refused when it is chosen,
  // not after a run that writes nothing.
  std::string checked;
  // The checked form is dropped here; Ok checks again and stores it.
  const std::string message = engine::ValidateDestination(*folder, checked);
  if (!message.empty()) return ShowMessage(message);
  Destination = *folder;
}

void SaveFilterRules::ChooseManual(bool manual) { manual_ = manual; }

void SaveFilterRules::Add() {
  const app::OleDateTime start = ToOle(Start), end = ToOle(End);
  if (start.Value > end.Value) return ShowMessage(engine::kEndBeforeStartMessage);
  Row row{RangeDateText(Start), RangeDateText(End)};
  // Rows show dates only, so a range on the same days as a listed one, whatever its times, is
  // ignored.
  for (const Row& listed : rows_)
    if (strcasecmp(listed.Start.c_str(), row.Start.c_str()) == 0 &&
        strcasecmp(listed.End.c_str(), row.End.c_str()) == 0)
      return;
  app_.Settings.DateRanges.push_back({start, end});
  rows_.push_back(std::move(row));
}

void SaveFilterRules::Remove() {
  if (SelectedRow < 0 || SelectedRow >= static_cast<int>(rows_.size())) return;
  rows_.erase(rows_.begin() + SelectedRow);
  // The settings' range is erased only when it exists, the row in any case.
  if (SelectedRow < static_cast<int>(app_.Settings.DateRanges.size()))
    app_.Settings.DateRanges.erase(app_.Settings.DateRanges.begin() + SelectedRow);
  SelectedRow = -1;
}

bool SaveFilterRules::Ok(const std::tm& now) {
  std::string destination;
  std::string message = engine::ValidateDestination(Destination, destination);
  if (!message.empty()) {
    ShowMessage(message);
    return false;
  }
  // Stored before the range check, so an OK refused for want of a range still keeps the
  // destination.
  app_.DestinationFolder = destination;
  if (manual_ && app_.Settings.DateRanges.empty()) {
    ShowMessage(engine::kNoDateRangeMessage);
    return false;
  }
  if (!manual_) {
    app_.Settings.DateRanges.clear();
    // An empty result leaves the list empty.
    if (auto range = engine::PredefinedPeriodRange(PeriodIndex, now))
      app_.Settings.DateRanges.push_back(*range);
  }
  return true;
}

}  // namespace engine
