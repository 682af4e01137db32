// Identifiers of databases and notes beside the 32-bit note ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A replica ID: two 32-bit halves. Its text form is the first half, ":",
// the second half, each as 8 upper-case hexadecimal digits
// ("85257A3B:00512E1F" has First 0x85257A3B and Second 0x00512E1F).
struct LNReplicaID {
  uint32_t First = 0;
  uint32_t Second = 0;

  std::string GetText() const;
  friend bool operator==(const LNReplicaID&, const LNReplicaID&) = default;
};

// A universal ID (UNID): a file part and a note part of 8 bytes each, each
// held as two 32-bit halves. Its text form is 32 hexadecimal digits: File[0],
// File[1], Note[0], Note[1], each as 8 digits.
struct LNUniversalID {
  uint32_t File[2] = {0, 0};
  uint32_t Note[2] = {0, 0};

  std::string GetText() const;
  bool IsNull() const { return !File[0] && !File[1] && !Note[0] && !Note[1]; }
  friend bool operator==(const LNUniversalID&, const LNUniversalID&) = default;
};

namespace ln {

// 1 to 8 hexadecimal digits (either case) as a 32-bit number; false for
// anything else.
bool ParseHex32(std::string_view text, uint32_t* out);

// The text form of a universal ID (exactly 32 hexadecimal digits); false
// for anything else.
bool ParseUniversalId(std::string_view text, LNUniversalID* id);

// Hashes a universal ID, for sets and maps keyed by UNID.
struct UniversalIdHash {
  size_t operator()(const LNUniversalID& id) const {
    uint64_t h = (static_cast<uint64_t>(id.File[0]) << 32 | id.File[1]) * 0x9E3779B97F4A7C15ULL;
    h ^= (static_cast<uint64_t>(id.Note[0]) << 32 | id.Note[1]) + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

}  // namespace ln
