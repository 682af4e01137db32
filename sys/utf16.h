// UTF-8 to UTF-16 helpers: the run log and group files are UTF-16LE, and
// some lengths are counted in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sys {

// Whether every byte of `text` is below 0x80.
bool IsAscii(std::string_view text);

// Length of the valid UTF-8 sequence starting at `pos`, or 0 when the bytes
// there are not one (stray continuation byte, overlong form, surrogate, cut).
size_t Utf8SequenceLength(std::string_view text, size_t pos);

// Decodes the UTF-8 sequence at `pos` (which must be valid) to a code point.
char32_t DecodeUtf8(std::string_view text, size_t pos, size_t len);

// Appends the UTF-8 form of `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// The UTF-16LE bytes of `utf8`, without byte-order mark. Invalid UTF-8
// bytes become U+FFFD.
std::string Utf8ToUtf16LE(std::string_view utf8);

// How many UTF-16 code units `utf8` takes.
size_t Utf16Length(std::string_view utf8);

// Replaces every invalid UTF-8 byte with U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// The UTF-8 form of UTF-16LE bytes, up to the first zero unit. A unit that
// is not part of a valid character (an unpaired surrogate) becomes U+FFFD,
// and so does an odd last byte: half a unit is no character.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace sys
