// Quoted-printable encoding and decoding. The encoder builds one output line
// at a time in a small buffer (a soft break may move the text after the last
// blank to the next line) and hands each finished line to the caller's
// buffer; runs of plain characters are copied without per-byte decisions.
#include "mime/mime_code_qp.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mime/byte_sink_p.h"
#include "mime/mime_char.h"

namespace mime {

namespace {

constexpr std::size_t kMaxLine = 75;

enum ByteKind : unsigned char { kLiteral, kQuoted, kBlank, kLineBreak, kDot };

constexpr std::array<unsigned char, 256> MakeKinds(bool header) {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '!' && c <= '~' && c != '=')
      t[c] = kLiteral;
    else
      t[c] = kQuoted;
  }
  t[' '] = kBlank;
  t['\t'] = kBlank;
  if (!header) {
    t['\r'] = kLineBreak;
    t['\n'] = kLineBreak;
    t['.'] = kDot;
  }
  return t;
}
constexpr std::array<unsigned char, 256> kBodyKinds = MakeKinds(false);
constexpr std::array<unsigned char, 256> kHeaderKinds = MakeKinds(true);

}  // namespace

std::size_t CMimeCodeQP::GetEncodeLength() const {
  std::size_t s = input_length_;
  for (std::size_t i = 0; i < input_length_; ++i) {
    if (!IsMimeAlnum(input_[i])) s += 2;
  }
  return s + s / 74 * 6;
}

std::size_t CMimeCodeQP::Encode(unsigned char* out, std::size_t capacity) const {
  const unsigned char* in = input_;
  const std::size_t n = input_length_;
  const bool body = mode_ == kBodyText;
  const unsigned char* kinds = body ? kBodyKinds.data() : kHeaderKinds.data();
  detail::BufferSink sink(out, capacity);

  unsigned char line[128];  // a line never holds more than 76 characters
  std::size_t len = 0;
  std::size_t break_at = 0;  // just after the last blank that may take a soft break; 0: none

  std::size_t i = 0;
  while (i < n) {
    // A run of plain characters that fits on the line.
    if (kinds[in[i]] == kLiteral && len < kMaxLine) {
      const std::size_t limit = std::min(n, i + (kMaxLine - len));
      std::size_t j = i + 1;
      while (j < limit && kinds[in[j]] == kLiteral) ++j;
      std::memcpy(line + len, in + i, j - i);
      len += j - i;
      i = j;
      continue;
    }

    const unsigned char c = in[i];
    bool quote;
    switch (kinds[c]) {
      case kLiteral:
        quote = false;
        break;
      case kBlank:
        quote = i + 1 == n || (body && in[i + 1] == '\r');
        break;
      case kLineBreak:
        line[len++] = c;
        sink.Put(line, len);
        if (sink.Full()) return sink.Written();
        len = 0;
        break_at = 0;
        ++i;
        continue;
      case kDot:
        quote = i >= 2 && in[i - 2] == '\r' && in[i - 1] == '\n' && i + 2 < n && in[i + 1] == '\r' &&
                in[i + 2] == '\n';
        break;
      default:
        quote = true;
        break;
    }

    const std::size_t width = quote ? 3 : 1;
    if (len + width > kMaxLine) {
      const std::size_t keep = break_at != 0 ? break_at : len;
      sink.Put(line, keep);
      sink.Put("=\r\n", 3);
      if (sink.Full()) return sink.Written();
      std::memmove(line, line + keep, len - keep);
      len -= keep;
      break_at = 0;
    }
    if (quote) {
      line[len] = '=';
      line[len + 1] = static_cast<unsigned char>(kMimeHexDigits[c >> 4]);
      line[len + 2] = static_cast<unsigned char>(kMimeHexDigits[c & 15]);
      len += 3;
    } else {
      if (kinds[c] == kBlank && len > 0) break_at = len + 1;
      line[len++] = c;
    }
    ++i;
  }
  sink.Put(line, len);
  return sink.Written();
}

std::size_t CMimeCodeQP::Decode(unsigned char* out, std::size_t capacity) {
  const unsigned char* in = input_;
  const std::size_t n = input_length_;
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < n && written < capacity) {
    const unsigned char c = in[i];
    if (c != '=') {
      // Copy up to the next "=" in one go.
      const void* eq = std::memchr(in + i, '=', n - i);
      const std::size_t run_end = eq ? static_cast<std::size_t>(static_cast<const unsigned char*>(eq) - in) : n;
      const std::size_t k = std::min(run_end - i, capacity - written);
      std::memcpy(out + written, in + i, k);
      written += k;
      i += k;
      continue;
    }
    if (i + 2 < n && IsMimeHexDigit(in[i + 1]) && IsMimeHexDigit(in[i + 2])) {
      out[written++] = static_cast<unsigned char>(MimeHexValue(in[i + 1]) * 16 + MimeHexValue(in[i + 2]));
      i += 3;
    } else if (i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n') {
      i += 3;
    } else if (i + 1 < n) {
      out[written++] = in[i + 1];
      i += 2;
    } else {
      i += 1;
    }
  }
  return written;
}

}  // namespace mime
