// The text of a mail header field as a received message carried it: its
// body unfolded and its encoded words decoded to UTF-8, and its date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ln/ln_datetime.h"

namespace dxl {

// The header body ("Quarterly =?utf-8?q?n=C3=BCmbers?=\r\n") as UTF-8
// text: the line end at its end dropped, folded lines joined (the line
// break before a blank removed), encoded words decoded from their charset
// (white space between two of them dropped), surrounding blanks trimmed.
// Bytes outside encoded words that are not UTF-8 are read as
// windows-1252, which is what mail programs do with raw 8-bit headers; a
// line break or zero byte inside an encoded word becomes a blank.
std::string DecodeHeaderBody(std::string_view body);

// An RFC 5322 date ("Tue, 5 Mar 2024 09:15:00 +0100"; the day name, the
// seconds and the zone optional, obsolete zone names such as "GMT", "EST"
// or "Z" taken), as a time in its zone. Nothing for text that is not one.
std::optional<LNDatetime> ParseMailDate(std::string_view text);

}  // namespace dxl
