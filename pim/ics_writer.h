// The iCalendar writer: a CalendarRecord as one ICS file holding one
// calendar with one event, with the entry's document links (as NDL files)
// and file attachments embedded base64-encoded. One writer writes both
// layouts, each a set of format options.
//
// The standard layout (RFC 5545) writes VERSION 2.0, PRODID, UID (the
// entry's UID item, else its universal ID), DTSTAMP, the times in UTC (or
// DATE values for all-day entries and anniversaries, ending the next day),
// repeat dates as RDATE (the first occurrence too), ORGANIZER and one
// ATTENDEE per person with their roles (a person without an Internet
// address has a placeholder one, see notes::PlaceholderAddress),
// CLASS:PRIVATE, categories, escaped and folded UTF-8 text, the alarm, and
// document links and attached files as ATTACH values named by FILENAME
// (RFC 8607) and X-FILENAME.
//
// In the classic layout the file is 8-bit text with CR LF line ends, no byte-order mark, no line
// folding and no escaping of commas, semicolons or quotes. SUMMARY,
// DESCRIPTION and LOCATION are UTF-8 (their lines say "CHARSET=utf-8");
// every other value is in the ANSI code page, where a character the code
// page lacks becomes "?". A line feed inside a value is written as the two
// characters "\n", so every property stays on its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "pim/calendar_record.h"

namespace pim {

// The iCalendar date-time of a notes date text ("3/7/2011 9:5:0" gives
// "20110307T090500"): year, month, day, "T", then every piece of the time,
// each piece of one character or less with a "0" in front. The date is the
// text before the first space (none without a space); no "Z" or offset.
std::string IcsDateTime(std::string_view notes_date_text);

// A notes date text ("3/7/2011 9:5:0") as an iCalendar UTC date-time
// ("20110307T090500Z"); empty when it is no date.
std::string IcsUtcDateTime(std::string_view notes_date_text);

// The date of a notes date text as an iCalendar DATE ("20110307"), moved
// by `add_days`; empty when it is no date.
std::string IcsDate(std::string_view notes_date_text, int add_days = 0);

// An HTML body as the plain text a DESCRIPTION carries: tags dropped, line
// breaks for <br> and block ends, the common character references decoded.
std::string HtmlAsText(std::string_view html);

// The TRIGGER value of an alarm `offset_minutes` from the entry's start
// (RFC 5545 section 3.8.6.3): -15 (before) gives "-PT15M", 15 (after)
// gives "PT15M".
std::string AlarmTrigger(std::int32_t offset_minutes);

// The UID an entry is written with: its UID item, else its universal ID.
const std::string& CalendarUid(const CalendarRecord& record);

// Appends the ICS bytes of `record` to `sink` in the settings' layout,
// with its run-log lines ("Item Name:", "Link Documents :",
// "Attachments:") on `log`. The record's document links (when it lists
// them) become NDL files in the settings' ANSI code page and its attached
// files are fetched, each embedded base64-encoded. A file whose bytes
// cannot be had gets "ERROR: <name> is not dump." and counts one error;
// the other lines still follow.
void WriteCalendarBytes(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& sink);

// The parts of a calendar that holds several entries: its start (up to
// the first event), each entry's VEVENT with the same log lines as
// WriteCalendarBytes, and its end.
void WriteCalendarStart(const app::ConversionSettings& settings, std::string& sink);
void WriteCalendarEvent(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& sink);
void WriteCalendarEnd(const app::ConversionSettings& settings, std::string& sink);

// Writes the ICS file at `path` (created, or emptied when it exists).
// True when the whole file was written. When the file cannot be created
// or its bytes do not all reach the disk, logs
// "ERROR:Invalid Path. Calendar Entry cannot be dump. ", counts one error,
// leaves no file behind and returns false; a file that cannot be created
// writes nothing else to the log and fetches no attached file.
bool WriteCalendarFile(const CalendarRecord& record, const std::string& path,
                       const app::ConversionSettings& settings, app::LogWriter& log);

}  // namespace pim
