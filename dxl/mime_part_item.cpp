/*
 * Splits a MIME part item's value into its header fields and three views into that value, using
 * the lengths declared in its 20-byte header.
 */
#include "dxl/mime_part_item.h"

#include "dxl/little_endian.h"

namespace dxl {

std::optional<MimePartItem> ParseMimePartItem(std::string_view value) {
  constexpr size_t kHeaderSize = 20;
  if (value.size() < kHeaderSize) return std::nullopt;
  const size_t count = ReadU16(value, 8), boundary = ReadU16(value, 10),
               headers = ReadU16(value, 12);
  // For example, a count of 100 needs a 120-byte value, and the boundary and header lengths
  // together may not exceed 100; whatever remains is content.
  if (kHeaderSize + count != value.size() || boundary + headers > count) return std::nullopt;
  MimePartItem part;
  part.Version = ReadU16(value, 0);
  part.Flags = ReadU32(value, 2);
  part.Kind = static_cast<uint8_t>(value[6]);
  part.Boundary = value.substr(kHeaderSize, boundary);
  part.Headers = value.substr(kHeaderSize + boundary, headers);
  part.Content = value.substr(kHeaderSize + boundary + headers);
  return part;
}

}  // namespace dxl
