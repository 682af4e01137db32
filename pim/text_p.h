// Text helpers shared by the calendar and contact readers and writers:
// the date-time text handed from readers to writers, the "local code page"
// view of a Notes string, and the line-break rule of one-line properties.
#pragma once

#include <string>
#include <string_view>

#include "ln/ln_datetime.h"
#include "ln/ln_string.h"
#include "sys/code_page.h"

namespace pim::detail {

// The date-time text readers hand to writers: month, day, year, hour,
// minute, second as "%d/%d/%d %d:%d:%d" with no zero padding
// (3/7/2011 9:5:0), in the value's own zone; hundredths are dropped.
std::string NotesDateText(const LNDatetime& value);

// A Notes string's bytes taken as text in the ANSI code page, the way form
// field names, time-zone texts and alarm descriptions are read.
std::string WidenAnsi(const LNString& text, const sys::CodePage& ansi);

// UTF-16LE code units (up to the first zero unit) as UTF-8; an unpaired
// surrogate becomes U+FFFD. A final odd byte is taken as the low byte of a
// unit whose high byte is 0.
std::string Utf16LeToUtf8(std::string_view bytes);

// Every line feed replaced by the two characters "\n", so that the value
// of a one-line iCalendar or vCard property stays on its line. Carriage
// returns stay.
std::string EscapeLineFeeds(std::string_view text);

// `text` with every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace pim::detail
