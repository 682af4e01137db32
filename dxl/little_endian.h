// Little-endian words of the platform's binary item values, read from a
// byte string whose size the caller has checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dxl {

inline uint16_t ReadU16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline uint32_t ReadU32(std::string_view bytes, size_t at) {
  return ReadU16(bytes, at) | static_cast<uint32_t>(ReadU16(bytes, at + 2)) << 16;
}

}  // namespace dxl
