#include "ln/store_checksum.h"

#include <isa-l/crc.h>
#include <zlib.h>

#include <bit>
#include <cstring>

namespace ln {
namespace {

// From this size on, ISA-L's folded CRC-32 pays: it runs on the widest
// vector unit the processor has, which on some processors lowers the
// clock of the core for a while after. Item values, a few hundred bytes
// each and read for every document, would then slow everything around
// them, so they take zlib's CRC-32 (the same CRC) instead.
constexpr size_t kFoldedFrom = 64 * 1024;
// Without AVX-512 ISA-L folds in SSE registers, which costs the clock
// nothing: from a few hundred bytes on it is then the faster.
constexpr size_t kFoldedWithoutWideVectorsFrom = 256;

size_t FoldedFrom() {
#if defined(__x86_64__) || defined(__i386__)
  static const size_t from =
      __builtin_cpu_supports("avx512f") ? kFoldedFrom : kFoldedWithoutWideVectorsFrom;
  return from;
#else
  return kFoldedFrom;
#endif
}

}  // namespace

void StoreChecksum::Update(const void* data, size_t size) {
  // Both continue from a finished value, so the running value is kept
  // finished.
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (size >= FoldedFrom())
    value_ = crc32_gzip_refl(value_, bytes, size);
  else if (size != 0)
    value_ = static_cast<uint32_t>(crc32(value_, bytes, static_cast<uInt>(size)));
}

uint32_t ItemValueChecksum(uint16_t type, std::string_view value) {
  const unsigned char word[2] = {static_cast<unsigned char>(type & 0xFF),
                                 static_cast<unsigned char>(type >> 8)};
  StoreChecksum checksum;
  checksum.Update(word, sizeof word);
  checksum.Update(value);
  return checksum.Value();
}

void RowChecksum::Flush() {
  checksum_.Update(pending_, gathered_);
  gathered_ = 0;
}

void RowChecksum::Add(const void* data, size_t size) {
  if (gathered_ + size > kGathered) {
    Flush();
    if (size > kGathered) {
      checksum_.Update(data, size);
      return;
    }
  }
  std::memcpy(pending_ + gathered_, data, size);
  gathered_ += size;
}

uint32_t RowChecksum::Value() const {
  StoreChecksum checksum = checksum_;
  checksum.Update(pending_, gathered_);
  return checksum.Value();
}

RowChecksum& RowChecksum::Int(int64_t value) {
  unsigned char bytes[9] = {'i'};
  const auto bits = static_cast<uint64_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes + 1, &bits, 8);
  } else {
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  Add(bytes, sizeof bytes);
  return *this;
}

RowChecksum& RowChecksum::Bytes(std::string_view value) {
  unsigned char head[5] = {'b'};
  const auto size = static_cast<uint32_t>(value.size());
  for (int i = 0; i < 4; ++i) head[1 + i] = static_cast<unsigned char>(size >> (8 * i));
  Add(head, sizeof head);
  Add(value.data(), value.size());
  return *this;
}

RowChecksum& RowChecksum::Null() {
  Add("n", 1);
  return *this;
}

}  // namespace ln
