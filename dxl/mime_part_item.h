// The MIME part items of a mail that Notes keeps as MIME (item type 0x19,
// all named Body, one per part in the message's order).
//
// Layout (little-endian): a 20-byte header
//   16-bit version (2), 32-bit flags, 8-bit part kind (2: the body of a
//   one-part message), 8 bits spare, 16-bit byte count of what follows the
//   header, 16-bit boundary length, 16-bit length of the part's header
//   lines, 16 and 32 bits spare,
// then the boundary line that opens the part (in a multipart message), the
// part's MIME header lines ending in an empty line, and its content as
// sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dxl {

constexpr uint16_t kItemTypeMimePart = 0x19;

struct MimePartItem {
  uint16_t Version = 0;
  uint32_t Flags = 0;
  uint8_t Kind = 0;
  std::string_view Boundary;
  std::string_view Headers;
  std::string_view Content;
};

// The parts of an item's value (without the type word), viewing into it;
// nothing when the lengths do not add up to the value's size.
std::optional<MimePartItem> ParseMimePartItem(std::string_view value);

}  // namespace dxl
