/*
 * Splits an RFC 822 text item's value into views of its native value, field name, delimiter and
 * body, after checking the lengths in its header words.
 */
#include "dxl/rfc822_item.h"

#include "dxl/little_endian.h"

namespace dxl {

std::optional<Rfc822Item> ParseRfc822Item(std::string_view value) {
  constexpr size_t kHeaderSize = 14;
  if (value.size() < kHeaderSize) return std::nullopt;
  const size_t header = ReadU16(value, 0);
  if (header < kHeaderSize || ReadU16(value, 4) != 0) return std::nullopt;
  const size_t native = ReadU16(value, 6), name = ReadU16(value, 8), delimiter = ReadU16(value, 10),
               body = ReadU16(value, 12);
  // The five lengths must add up to the whole size: header 14, native 5, name 2, delimiter 2 and
  // body 9 need exactly 32 bytes.
  if (header + native + name + delimiter + body != value.size() || name == 0) return std::nullopt;
  Rfc822Item item;
  item.NativeKind = ReadU16(value, 2);
  size_t at = header;
  item.Native = value.substr(at, native);
  item.Name = value.substr(at += native, name);
  item.Delimiter = value.substr(at += name, delimiter);
  item.Body = value.substr(at += delimiter, body);
  return item;
}

}  // namespace dxl
