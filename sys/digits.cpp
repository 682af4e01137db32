#include "sys/digits.h"

namespace sys {
namespace {

// Appends `value` in `base`, with leading zeros up to `width` digits.
void AppendDigits(std::string& out, std::uint64_t value, int width, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[64];
  char* start = digits + sizeof digits;
  do {
    *--start = kDigits[value % base];
    value /= base;
  } while (value != 0);
  while (digits + sizeof digits - start < width && start > digits) *--start = '0';
  out.append(start, static_cast<size_t>(digits + sizeof digits - start));
}

}  // namespace

void AppendDecimal(std::string& out, std::uint64_t value, int width) {
  AppendDigits(out, value, width, 10);
}

void AppendSignedDecimal(std::string& out, std::int64_t value) {
  if (value < 0) out += '-';
  // The magnitude in unsigned arithmetic, so the most negative value has one.
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  AppendDigits(out, magnitude, 1, 10);
}

void AppendHex(std::string& out, std::uint64_t value, int width) {
  AppendDigits(out, value, width, 16);
}

}  // namespace sys
