// The CSV address-map file: each line maps a Notes name to the e-mail
// address that address translation puts in its place. One reader serves
// the advanced settings dialog and the command line (--address-csv), so
// both accept the same files and refuse them with the same texts.
#pragma once

#include <map>
#include <utility>
#include <string>
#include <string_view>

#include "app/conversion_settings.h"
#include "sys/code_page.h"

namespace notes {

// The dialog's texts for a mapping file that cannot be used.
inline constexpr std::string_view kCsvCannotOpenMessage = "Csv file cannot be opened";
inline constexpr std::string_view kCsvNotValidMessage = "This is not a valid CSV File";

// The key a name has in CsvAddressMap: the name in lower case (Unicode
// simple case mapping; bytes that are not UTF-8 stay as they are).
// Lookups use the same function, so names match whatever their case.
std::string CsvAddressMapKey(std::string_view name);

struct CsvAddressMapResult {
  // The entries read, keyed by CsvAddressMapKey. When the file is not
  // valid, the entries of the lines before the refused one.
  std::map<std::string, std::string> map;
  // Empty when the file was read to its end; otherwise the text to show.
  std::string message;

  bool ok() const { return message.empty(); }
};

// Parses the bytes of a mapping file, line by line (a line ends at LF; a CR
// before it is dropped, as a text-mode read does):
//  - the end of the text ends the reading successfully (so an empty file
//    gives an empty map, and a final line break is fine);
//  - an empty line makes the file not valid;
//  - a line starting with a double quote holds the quoted name, and the rest
//    of the line after the closing quote is the address; a line without a
//    closing quote, or with nothing after the opening one, is ignored;
//  - any other line needs a comma: the name is the text before the first
//    one (trimmed), the address the text after it; no comma makes the file
//    not valid;
//  - the address loses white space, then commas, then double quotes at both
//    ends; a later line with the same name replaces the earlier address.
// The bytes are read as UTF-8 when they are valid UTF-8 (a byte-order mark
// is skipped), otherwise as text in the ANSI code page `ansi`.
CsvAddressMapResult ParseCsvAddressMap(std::string_view bytes, const sys::CodePage& ansi);

// Reads and parses the file at `path`. A file that cannot be opened or read
// (missing, no permission, a directory) gives kCsvCannotOpenMessage.
CsvAddressMapResult ReadCsvAddressMap(const std::string& path, const sys::CodePage& ansi);

// What confirming "Add CSV File" does to the settings: when the file opens,
// UseCsvAddressMap becomes 1 and CsvAddressMap holds its entries (only those
// before the refused line when it is not valid), replacing what an earlier
// attempt left. Returns the message to show, empty on success. A file that
// cannot be opened leaves the settings as they were.
inline std::string LoadCsvAddressMap(const std::string& path, app::ConversionSettings& settings) {
  CsvAddressMapResult result = ReadCsvAddressMap(path, settings.AnsiCodePage);
  if (result.message == kCsvCannotOpenMessage) return result.message;
  settings.UseCsvAddressMap = 1;
  settings.CsvAddressMap = std::move(result.map);
  return result.message;
}

}  // namespace notes
