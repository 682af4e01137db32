#include "sys/digits.h"

#include <charconv>

namespace sys {
namespace {

void AppendDigits(std::string& out, std::uint64_t value, int width, int base) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  const int count = static_cast<int>(end - digits);
  if (count < width) out.append(static_cast<size_t>(width - count), '0');
  for (const char* d = digits; d != end; ++d)
    out.push_back(*d >= 'a' ? static_cast<char>(*d - 'a' + 'A') : *d);
}

}  // namespace

void AppendDecimal(std::string& out, std::uint64_t value, int width) {
  AppendDigits(out, value, width, 10);
}

void AppendHex(std::string& out, std::uint64_t value, int width) {
  AppendDigits(out, value, width, 16);
}

}  // namespace sys
