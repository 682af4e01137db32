/*
 * Turns Notes names into file and directory names. Text is first cleaned of control characters and
 * invalid UTF-8, then reserved punctuation is blanked. After that the name is cut to the byte
 * limit without splitting a character. The device-name check comes last, so the "_" it adds still
 * fits. CaseFoldedName lowercases through one C.UTF-8 locale, made on first use and shared by
 * every later call.
 */
#include "engine/file_names.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <cctype>

#include "sys/utf16.h"

namespace engine {
namespace {

// Covers C0 controls below 0x20, DEL at 0x7F and the C1 range 0x80 to 0x9F, so tab and line breaks
// count as well.
bool IsControlCharacter(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The Unicode case mapping of the C.UTF-8 locale, whatever the process's
// own locale is; null where the C library has none (then only ASCII
// letters are folded).
class UnicodeCaseLocale {
 public:
  UnicodeCaseLocale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~UnicodeCaseLocale() {
    if (locale_) ::freelocale(locale_);
  }
  UnicodeCaseLocale(const UnicodeCaseLocale&) = delete;
  UnicodeCaseLocale& operator=(const UnicodeCaseLocale&) = delete;

  char32_t ToLower(char32_t cp) const {
    // Code points below 0x80 go through std::tolower. Others need the locale and stay unchanged
    // when there is none.
    if (cp < 0x80) return static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
    if (!locale_) return cp;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), locale_));
  }

 private:
  locale_t locale_;
};

// Where the part of a name that Windows compares with device names ends.
size_t DeviceBaseEnd(std::string_view name) {
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? name.size() : dot;
}

}  // namespace

std::string RemoveControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out += IsControlCharacter(byte) ? ' ' : static_cast<char>(byte);
      ++pos;
      continue;
    }
    const size_t len = sys::Utf8SequenceLength(text, pos);
    // An invalid lead byte becomes U+FFFD and only that single byte is skipped, so decoding
    // resumes at the next byte.
    if (len == 0) {
      sys::AppendUtf8(out, 0xFFFD);
      ++pos;
      continue;
    }
    if (IsControlCharacter(sys::DecodeUtf8(text, pos, len)))
      out += ' ';
    else
      out.append(text.substr(pos, len));
    pos += len;
  }
  return out;
}

std::string CleanFileName(std::string_view name) {
  std::string out = RemoveControlCharacters(name);
  // Every replaced character is ASCII, while each byte of a multibyte sequence is 0x80 or above,
  // so this byte loop never splits a character.
  for (char& c : out) {
    switch (c) {
      case '/':
      case ':':
      case '*':
      case '?':
      case '<':
      case '>':
      case '|':
      case '\\':
        c = ' ';
        break;
      default:
        break;
    }
  }
  return out;
}

bool IsDeviceName(std::string_view name) {
  // Only the part before the first dot is compared, with trailing blanks dropped, so "con .txt"
  // yields "con".
  std::string base(name.substr(0, DeviceBaseEnd(name)));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
  for (std::string_view device : kDevices)
    if (base == device) return true;
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string AvoidDeviceName(std::string_view name) {
  std::string out(name);
  if (IsDeviceName(name)) out.insert(DeviceBaseEnd(name), "_");
  return out;
}

std::string TruncateUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t end = 0;
  while (end < text.size()) {
    size_t len = sys::Utf8SequenceLength(text, end);
    // An invalid byte counts as a one-byte unit, so the walk always advances.
    if (len == 0) len = 1;
    if (end + len > max_bytes) break;
    end += len;
  }
  return std::string(text.substr(0, end));
}

std::string PortableDirectoryName(std::string_view name) {
  std::string out = TruncateUtf8(name, kMaxFileNameBytes);
  if (out.empty() || out == "." || out == "..") return "_";
  // Room for the "_" a device name gets.
  if (IsDeviceName(out)) out = AvoidDeviceName(TruncateUtf8(out, kMaxFileNameBytes - 1));
  return out;
}

std::string SafeDirectoryName(std::string_view component) {
  return PortableDirectoryName(CleanFileName(component));
}

std::string OutputFileName(std::string_view name, unsigned long long index,
                           std::string_view extension) {
  const std::string cleaned = CleanFileName(name);
  const std::string suffix = std::to_string(index) + std::string(extension);
  // For example, index 4 with ".eml" gives the 5-byte suffix "4.eml", which leaves 250 bytes for
  // the name. A suffix of 255 bytes or more leaves no room, and the result is then the suffix
  // alone.
  size_t room = suffix.size() < kMaxFileNameBytes ? kMaxFileNameBytes - suffix.size() : 0;
  std::string out = TruncateUtf8(cleaned, room) + suffix;
  if (IsDeviceName(out)) {
    // Only a result already at the limit gives up one name byte for the "_". A short one like
    // "com4.eml" keeps its name and becomes "com4_.eml".
    if (out.size() >= kMaxFileNameBytes && room > 0) --room;
    out = AvoidDeviceName(TruncateUtf8(cleaned, room) + suffix);
  }
  return out;
}

std::string CaseFoldedName(std::string_view name) {
  static const UnicodeCaseLocale locale;
  std::string out;
  out.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) {
    const size_t len = sys::Utf8SequenceLength(name, pos);
    // Invalid bytes are copied unchanged rather than replaced with U+FFFD.
    if (len == 0) {
      out += name[pos++];
      continue;
    }
    sys::AppendUtf8(out, locale.ToLower(sys::DecodeUtf8(name, pos, len)));
    pos += len;
  }
  return out;
}

}  // namespace engine
