// The iCalendar writer of the standard layout (RFC 5545): a CalendarRecord
// as one VCALENDAR 2.0 with one VEVENT, in UTF-8, with times in UTC.
#pragma once

#include <string>
#include <string_view>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "pim/calendar_record.h"

namespace pim {

// A notes date text ("3/7/2011 9:5:0") as an iCalendar UTC date-time
// ("20110307T090500Z"); empty when it is no date.
std::string IcsUtcDateTime(std::string_view notes_date_text);

// The date of a notes date text as an iCalendar DATE ("20110307"), moved
// by `add_days`; empty when it is no date.
std::string IcsDate(std::string_view notes_date_text, int add_days = 0);

// An HTML body as the plain text a DESCRIPTION carries: tags dropped, line
// breaks for <br> and block ends, the common character references decoded.
std::string HtmlAsText(std::string_view html);

// Appends the standard ICS bytes of `record` to `sink`, with the same
// run-log lines as the classic layout: VERSION 2.0, PRODID, UID (the
// entry's UID item, else its universal ID), DTSTAMP, the times in UTC (or
// DATE values for all-day entries and anniversaries, ending the next
// day), repeat dates as RDATE (the first occurrence too), ORGANIZER and
// one ATTENDEE per person with their roles (a person without an Internet
// address has a placeholder one, see notes::PlaceholderAddress),
// CLASS:PRIVATE, categories, escaped and folded text, the alarm, and
// document links and attached files as ATTACH values named by FILENAME
// (RFC 8607) and X-FILENAME.
void WriteStandardCalendarBytes(const CalendarRecord& record, const app::ConversionSettings& settings,
                                app::LogWriter& log, std::string& sink);

}  // namespace pim
