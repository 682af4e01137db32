/*
 * Decides whether a document's date passes the export date ranges by whole calendar days, so a
 * date on a range's first or last day passes, and no ranges means every date passes.
 */
#include "engine/date_filter.h"

namespace engine {
namespace {

bool SameDay(const app::OleDateTime& a, const app::OleDateTime& b) {
  if (a.DateStatus != b.DateStatus) return false;
  return !a.IsValid() || a.Day() == b.Day();
}

}  // namespace

int InDateRange(const std::vector<app::DateRange>& ranges, const app::OleDateTime& date) {
  if (ranges.empty()) return 1;
  for (const app::DateRange& range : ranges) {
    // Either end's day passes first, and so does a date that is not valid against an end of the
    // same status. Only valid values are compared with the span after that.
    if (SameDay(date, range.Start) || SameDay(date, range.End)) return 1;
    if (!date.IsValid() || !range.Start.IsValid() || !range.End.IsValid()) continue;
    double day = date.Day();
    if (day >= range.Start.Day() && day <= range.End.Day()) return 1;
  }
  return 0;
}

}  // namespace engine
