// Numbers written as digits into a string, for the texts made for every
// converted document (IDs, dates, boundaries), where printf's format
// parsing would cost more than the digits.
#pragma once

#include <cstdint>
#include <string>

namespace sys {

// `value` in decimal, with leading zeros up to `width` digits.
void AppendDecimal(std::string& out, std::uint64_t value, int width = 1);
// `value` in decimal, with a "-" before it when it is negative.
void AppendSignedDecimal(std::string& out, std::int64_t value);
// `value` in upper-case hexadecimal, with leading zeros up to `width` digits.
void AppendHex(std::string& out, std::uint64_t value, int width = 1);

}  // namespace sys
