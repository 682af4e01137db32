// The iCalendar writer: a CalendarRecord as one ICS file holding one
// calendar with one event, with the entry's document links (as NDL files)
// and file attachments embedded base64-encoded.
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

// The TRIGGER value of an alarm `offset_minutes` from the entry's start
// (RFC 5545 section 3.8.6.3): -15 (before) gives "-PT15M", 15 (after)
// gives "PT15M".
std::string AlarmTrigger(std::int32_t offset_minutes);

// Appends the ICS bytes of `record` to `sink` in the settings' layout
// (the standard one: WriteStandardCalendarBytes), with its run-log lines
// ("Item Name:", "Link Documents :", "Attachments:") on `log`. The
// record's document links (when it lists them) become NDL files in the
// settings' ANSI code page and its attached files are fetched, each
// embedded base64-encoded. A file whose bytes cannot be had gets
// "ERROR: <name> is not dump." and counts one error; the other lines
// still follow.
void WriteCalendarBytes(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& sink);

// Writes the ICS file at `path` (created, or emptied when it exists).
// True when the whole file was written. When the file cannot be created
// or its bytes do not all reach the disk, logs
// "ERROR:Invalid Path. Calendar Entry cannot be dump. ", counts one error,
// leaves no file behind and returns false; a file that cannot be created
// writes nothing else to the log and fetches no attached file.
bool WriteCalendarFile(const CalendarRecord& record, const std::string& path,
                       const app::ConversionSettings& settings, app::LogWriter& log);

}  // namespace pim
