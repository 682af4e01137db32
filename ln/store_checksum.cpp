#include "ln/store_checksum.h"

#include <isa-l/crc.h>

namespace ln {

void StoreChecksum::Update(const void* data, size_t size) {
  // ISA-L's reflected CRC-32 continues from a finished value, as zlib's
  // crc32 does, so the running value is kept finished.
  if (size != 0) value_ = crc32_gzip_refl(value_, static_cast<const unsigned char*>(data), size);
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
