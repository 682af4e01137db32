// Text helpers shared by the calendar and contact readers and writers:
// the "local code page" view of a Notes string, and the line-break rule of
// one-line properties.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "ln/ln_string.h"
#include "sys/code_page.h"

namespace pim::detail {

// A Notes string's bytes taken as text in the ANSI code page, the way form
// field names, time-zone texts and alarm descriptions are read.
std::string WidenAnsi(const LNString& text, const sys::CodePage& ansi);

// Every line feed replaced by the two characters "\n", so that the value
// of a one-line iCalendar or vCard property stays on its line. Carriage
// returns stay.
std::string EscapeLineFeeds(std::string_view text);

// The parts that are not empty, one blank between them.
std::string JoinedWithBlanks(std::initializer_list<std::string_view> parts);

// `text` with every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace pim::detail
