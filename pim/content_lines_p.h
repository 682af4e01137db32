// Content lines as iCalendar (RFC 5545 section 3.1) and vCard 3.0 (RFC 2426
// section 2.6) write them in the standard layout: escaped text values,
// quoted parameter values, and lines folded at 75 octets, all in UTF-8
// with CR LF line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pim::detail {

// A TEXT value: "\" , ";" and "," escaped with "\", every line end (CR LF,
// LF or CR alone) written as "\n", other control characters dropped.
std::string EscapeText(std::string_view text);

// A parameter value: as it is, or in double quotes when it holds ":", ";"
// or ","; double quotes and control characters inside are dropped.
std::string ParameterValue(std::string_view text);

// Appends `line` and CR LF to `out`, folded: a line longer than 75 octets
// goes on in lines that start with one blank, never cutting a UTF-8
// character.
void AppendFolded(std::string& out, std::string_view line);

// The pieces of a ";"-joined text, empty pieces dropped.
std::vector<std::string> ListItems(std::string_view text);

}  // namespace pim::detail
