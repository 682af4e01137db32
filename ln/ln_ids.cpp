/*
 * Gives replica IDs and universal IDs their fixed-width hexadecimal text through sys::AppendHex,
 * and parses the universal ID text back into its four 32-bit halves.
 */
#include "ln/ln_ids.h"

#include "sys/digits.h"

std::string LNReplicaID::GetText() const {
  std::string text;
  text.reserve(17);
  sys::AppendHex(text, First, 8);
  text += ':';
  sys::AppendHex(text, Second, 8);
  return text;
}

std::string LNUniversalID::GetText() const {
  std::string text;
  text.reserve(32);
  for (const uint32_t word : {File[0], File[1], Note[0], Note[1]}) sys::AppendHex(text, word, 8);
  return text;
}

namespace ln {

bool ParseHex32(std::string_view text, uint32_t* out) {
  // At most 8 digits, so v never exceeds 32 bits.
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

bool ParseUniversalId(std::string_view text, LNUniversalID* id) {
  // Groups are parsed in order and parsing stops at the first bad one, so on failure the earlier
  // halves of id may already be overwritten.
  return text.size() == 32 && ParseHex32(text.substr(0, 8), &id->File[0]) &&
         ParseHex32(text.substr(8, 8), &id->File[1]) &&
         ParseHex32(text.substr(16, 8), &id->Note[0]) &&
         ParseHex32(text.substr(24, 8), &id->Note[1]);
}

}  // namespace ln
