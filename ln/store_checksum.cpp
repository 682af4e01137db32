#include "ln/store_checksum.h"

#include <array>

namespace ln {
namespace {

using Table = std::array<std::array<uint32_t, 256>, 8>;

// Table k gives the effect of a byte followed by k zero bytes, so that
// eight bytes are folded in with eight lookups and no dependency chain.
constexpr Table MakeTables() {
  Table t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr Table kTables = MakeTables();

uint32_t LittleEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void StoreChecksum::Update(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = state_;
  for (; size >= 8; size -= 8, p += 8) {
    const uint32_t low = LittleEndian32(p) ^ c;
    const uint32_t high = LittleEndian32(p + 4);
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
        kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
  }
  for (; size > 0; --size, ++p) c = (c >> 8) ^ kTables[0][(c ^ *p) & 0xFF];
  state_ = c;
}

uint32_t ItemValueChecksum(uint16_t type, std::string_view value) {
  const unsigned char word[2] = {static_cast<unsigned char>(type & 0xFF),
                                 static_cast<unsigned char>(type >> 8)};
  StoreChecksum checksum;
  checksum.Update(word, sizeof word);
  checksum.Update(value);
  return checksum.Value();
}

}  // namespace ln
