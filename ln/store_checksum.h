// The checksum an NSF store keeps beside every item value and attachment
// (docs/nsf-store.md), so that a damaged page that still opens is found
// when the value is read instead of changing the output in silence.
//
// It is CRC-32 as zlib, PNG and gzip compute it (reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF; the check value of
// "123456789" is 0xCBF43926), computed by ISA-L (carry-less multiplication
// where the processor has it) for large values, so checking an attachment
// costs little beside writing it, and by zlib for small ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ln {

class StoreChecksum {
 public:
  // Adds the next bytes of the checked value.
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The checksum of every byte added so far.
  uint32_t Value() const { return value_; }

 private:
  uint32_t value_ = 0;
};

// The checksum of one item value: its 2-byte type word (little-endian)
// followed by the value bytes, the raw value as LNItem::Read gives it.
uint32_t ItemValueChecksum(uint16_t type, std::string_view value);

}  // namespace ln
