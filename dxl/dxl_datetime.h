// DXL date-times ("20110307T090500,00+01") as the store's LNDatetime.
#pragma once

#include <optional>
#include <string_view>

#include "ln/ln_datetime.h"

namespace dxl {

// Accepts a date and time with hundredths and a zone of two or four digits
// ("+01", "-0430", "+05:30", "Z"; none is UTC), a date alone ("20010601"),
// and a time alone ("T090500,00"), which has no date in Notes and is kept
// on 1 January of the year 1. Surrounding blanks are ignored. The zone is
// the offset in force at that moment (a daylight-saving offset when the
// value's dst flag is set), so it is kept as it is. Returns nothing for
// text that is not such a date-time or names a date that does not exist.
std::optional<LNDatetime> ParseDxlDatetime(std::string_view text);

}  // namespace dxl
