// Reading back the date texts that the readers make of Notes times
// ("3/7/2011 9:05:00": month, day, year, hour, minute, second).
#pragma once

#include <optional>
#include <string_view>

#include "sys/civil_time.h"

namespace notes {

// The whole text as "%d/%d/%d %d:%d:%d", naming a day and time that exist;
// nothing for anything else. For what goes into a message's Date field and
// its MBOX separator, where a wrong date is worse than none.
std::optional<sys::CivilTime> ParseDateText(std::string_view text);

// Up to six numbers, each after any one separator, into `parts` (month,
// day, year, hour, minute, second; 0 where the text stops early or the
// numbers stop after the year). True for a month 1 to 12, a day 1 to 31 and
// a year from 1. For the calendar's and the cards' dates, which may lack
// their time, and for ordering the preview's rows by date.
bool ParseDateTextLeniently(std::string_view text, int parts[6]);

}  // namespace notes
