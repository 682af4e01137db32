// Content lines of the iCalendar and vCard writers. The standard layout
// writes them as iCalendar (RFC 5545 section 3.1) and vCard (RFC 2426
// section 2.6) do: escaped text values, quoted parameter values, and lines
// folded at 75 octets, all in UTF-8 with CR LF line ends. The classic
// layout writes each property on one unfolded line with only its line
// feeds escaped, some values in the ANSI code page. A LineFormat says
// which; ContentLines writes by it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/code_page.h"

namespace pim::detail {

// How a writer puts down its content lines and values.
struct LineFormat {
  // Text values escaped and lines folded (the standard form); otherwise
  // each property on one line however long, a line feed inside a value
  // written as the two characters "\n" and nothing else escaped.
  bool FoldAndEscape = true;
  // The values a property does not mark as UTF-8 (times, telephone
  // numbers, names in parameters) in the ANSI code page, where a character
  // the code page lacks becomes "?"; otherwise every value is UTF-8.
  bool LocalCodePage = false;
  // Parameter values always in double quotes; otherwise only where they
  // hold ":", ";" or ",".
  bool QuoteParameters = false;
  // The parameter that marks a UTF-8 text value (";CHARSET=utf-8"), or
  // nothing where every value is UTF-8.
  std::string_view Utf8Parameter;
};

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

// Writes content lines to `out` in one LineFormat, with the run's ANSI code
// page (none where the format takes no local values).
class ContentLines {
 public:
  ContentLines(const LineFormat& format, const sys::CodePage* ansi, std::string& out)
      : format_(format), ansi_(ansi), out_(out) {}

  const LineFormat& Format() const { return format_; }
  std::string& Out() { return out_; }

  // `line` and CR LF, folded when the format folds.
  void Put(std::string_view line);

  // A UTF-8 text value (EscapeText, or its line feeds as "\n").
  std::string Text(std::string_view value) const;

  // A value the property does not mark as UTF-8: Text, then in the ANSI
  // code page when the format takes it.
  std::string Local(std::string_view value) const;

  // A parameter value (ParameterValue, or always quoted and local).
  std::string Parameter(std::string_view value) const;

 private:
  const LineFormat& format_;
  const sys::CodePage* ansi_;  // null where the format takes none
  std::string& out_;
};

}  // namespace pim::detail
