/*
 * Supplies two name helpers for mail destinations, both free functions with no shared state.
 * SystemFolderOf recognizes a one-level folder as a mail program's own folder by a
 * case-insensitive name match. MailboxLevelName turns a level's UTF-8 name into IMAP modified
 * UTF-7: it first decodes the name to UTF-16 code units, then base64-encodes each run of units
 * outside printable ASCII.
 */
#include "mail/mail_destination.h"

#include <cctype>
#include <cstdint>

namespace mail {
namespace {

// Case-insensitive whole-string match, byte by byte with tolower; both strings must end at the
// same index, so "Sent" does not match "Sent Items".
bool SameLetters(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

// The UTF-16 code units of UTF-8 text; an invalid byte stands for itself.
std::u16string Utf16Units(const std::string& text) {
  std::u16string units;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; a stray continuation byte or a byte from
    // 0xF8 to 0xFF gets 0 and counts as invalid.
    int length = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    std::uint32_t code = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // A truncated or malformed sequence yields one U+FFFD, and the scan resumes at the next byte,
    // so the bytes that followed a bad lead are each tried again as leads.
    if (!valid) {
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Code points above the BMP become a surrogate pair, so U+1F600 gives 0xD83D then 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return units;
}

}  // namespace

SystemFolder SystemFolderOf(const std::vector<std::string>& levels) {
  if (levels.size() != 1) return SystemFolder::None;
  const std::string& name = levels.front();
  if (SameLetters(name, "Inbox")) return SystemFolder::Inbox;
  if (SameLetters(name, "Sent Items") || SameLetters(name, "Sent")) return SystemFolder::Sent;
  if (SameLetters(name, "Drafts")) return SystemFolder::Drafts;
  if (SameLetters(name, "Trash")) return SystemFolder::Trash;
  if (SameLetters(name, "Junk E-mail") || SameLetters(name, "Junk")) return SystemFolder::Junk;
  return SystemFolder::None;
}

std::string MailboxLevelName(const std::string& level, char delimiter) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
  std::string name;
  const std::u16string units = Utf16Units(level);
  for (size_t i = 0; i < units.size();) {
    const char16_t unit = units[i];
    // Printable ASCII stays literal, with two exceptions: "&" opens encoded runs and so is written
    // "&-", and the delimiter becomes "_" so the level is not split.
    if (unit >= 0x20 && unit < 0x7F) {
      if (unit == '&')
        name += "&-";
      else
        name += static_cast<char>(unit) == delimiter ? '_' : static_cast<char>(unit);
      ++i;
      continue;
    }
    // A run of other characters: "&", their UTF-16 in modified base64, "-".
    name += '&';
    std::uint32_t bits = 0;
    int count = 0;
    for (; i < units.size() && (units[i] < 0x20 || units[i] >= 0x7F); ++i) {
      // Each 16-bit unit is appended to the bit buffer, and whole 6-bit groups are emitted from
      // the top; at most 5 bits remain between units, so any bits shifted past 32 have already
      // been written.
      bits = (bits << 16) | units[i];
      count += 16;
      while (count >= 6) {
        count -= 6;
        name += kAlphabet[(bits >> count) & 0x3F];
      }
    }
    // Leftover bits are padded with zeros into one last character: "é" (0x00E9) gives "AO" then
    // "k", so the level becomes "&AOk-".
    if (count > 0) name += kAlphabet[(bits << (6 - count)) & 0x3F];
    name += '-';
  }
  return name;
}

}  // namespace mail
