// Character classes of the MIME coders (RFC 2045 section 5.1, RFC 5322
// section 3.2.3). Only 7-bit characters belong to a class; bytes of 128 and
// above belong to none.
#pragma once

#include <array>
#include <cstdint>

namespace mime {

namespace char_class {
inline constexpr std::uint8_t kSpace = 1;       // tab, LF, VT, FF, CR, blank
inline constexpr std::uint8_t kSpecial = 2;     // " ( ) , . : ; < = > @ [ ] backslash
inline constexpr std::uint8_t kHexDigit = 4;    // 0-9 A-F (upper case only)
inline constexpr std::uint8_t kAlnum = 8;       // letters and digits
inline constexpr std::uint8_t kPrintable = 16;  // "!" to "~"

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> t{};
  for (int c : {'\t', '\n', '\v', '\f', '\r', ' '}) t[c] |= kSpace;
  for (int c : {'"', '(', ')', ',', '.', ':', ';', '<', '=', '>', '@', '[', ']', '\\'})
    t[c] |= kSpecial;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kHexDigit | kAlnum;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHexDigit;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kAlnum;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kAlnum;
  for (int c = '!'; c <= '~'; ++c) t[c] |= kPrintable;
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kTable = MakeTable();
}  // namespace char_class

inline bool IsMimeSpace(unsigned char c) { return char_class::kTable[c] & char_class::kSpace; }
inline bool IsMimeSpecial(unsigned char c) { return char_class::kTable[c] & char_class::kSpecial; }
inline bool IsMimeHexDigit(unsigned char c) {
  return char_class::kTable[c] & char_class::kHexDigit;
}
inline bool IsMimeAlnum(unsigned char c) { return char_class::kTable[c] & char_class::kAlnum; }
inline bool IsMimePrintable(unsigned char c) {
  return char_class::kTable[c] & char_class::kPrintable;
}
inline bool IsMimeNonAscii(unsigned char c) { return c >= 128; }

// Value of an upper-case hexadecimal digit (call only when IsMimeHexDigit).
inline int MimeHexValue(unsigned char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

inline constexpr char kMimeHexDigits[] = "0123456789ABCDEF";

}  // namespace mime
