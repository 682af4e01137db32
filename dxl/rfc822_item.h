// The RFC 822 text items of a received Internet mail (item type 0x0502):
// Notes keeps each header field it read (Subject, From, SendTo, $MessageID,
// PostedDate, Received ...) both as its own value and as the header line
// that carried it.
//
// Layout (little-endian): seven 16-bit words, then four byte strings:
//   0 the length of this header (14)     4 the field name's length
//   1 the kind of the native value       5 the delimiter's length
//     (10 text, 8 address text, 9 date)  6 the header body's length
//   2 zero                                 then: native value, field name
//   3 the native value's length            ("To"), delimiter (": "), body
// The body is the field's body as received, ending in CR LF, folded lines
// kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dxl {

constexpr uint16_t kItemTypeRfc822Text = 0x0502;

// Kinds of the native value.
constexpr uint16_t kRfc822NativeAddress = 8;
constexpr uint16_t kRfc822NativeDate = 9;
constexpr uint16_t kRfc822NativeText = 10;

struct Rfc822Item {
  uint16_t NativeKind = 0;
  std::string_view Native;  // the platform's own form: text, or a binary date
  std::string_view Name;
  std::string_view Delimiter;
  std::string_view Body;
};

// The parts of an item's value (without the type word), viewing into it;
// nothing when the lengths do not add up to the value's size.
std::optional<Rfc822Item> ParseRfc822Item(std::string_view value);

}  // namespace dxl
