// The checksum an NSF store keeps beside every item value and attachment
// (docs/nsf-store.md), so that a damaged page that still opens is found
// when the value is read instead of changing the output in silence.
//
// It is CRC-32 as zlib, PNG and gzip compute it (reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF; the check value of
// "123456789" is 0xCBF43926), computed by ISA-L (carry-less multiplication
// where the processor has it) for large values, so checking an attachment
// costs little beside writing it, and by zlib for small ones (on a
// processor without AVX-512, only for values under a few hundred bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The checksum over a sequence of stored rows: a note with its item and
// attachment rows, or a view with its entries (docs/nsf-store.md). Each
// field is added as its kind and its bytes, so that no two different
// sequences of rows give the same byte stream: an integer as a mark and 8
// bytes, a text or blob as a mark, a 4-byte length and its bytes, NULL as a
// mark of its own. Every row begins with Row(kind). The writer and the
// reader add the same fields in the same order.
class RowChecksum {
 public:
  // The kinds of row, each the first field of its row.
  static constexpr int64_t kNoteRow = 1;
  static constexpr int64_t kItemRow = 2;
  static constexpr int64_t kAttachmentRow = 3;
  static constexpr int64_t kViewRow = 4;
  static constexpr int64_t kEntryRow = 5;

  RowChecksum& Row(int64_t kind) { return Int(kind); }
  RowChecksum& Int(int64_t value);
  RowChecksum& Bytes(std::string_view bytes);
  RowChecksum& Null();
  // An integer column that may be NULL.
  RowChecksum& IntOrNull(std::optional<int64_t> value) { return value ? Int(*value) : Null(); }
  uint32_t Value() const;

 private:
  // Fields are gathered here and added to the checksum a few hundred bytes
  // at a time: one CRC call per row instead of one per field.
  void Add(const void* data, size_t size);
  void Flush();

  StoreChecksum checksum_;
  static constexpr size_t kGathered = 512;
  size_t gathered_ = 0;
  unsigned char pending_[kGathered];
};

}  // namespace ln
