// Quoted-printable encoding and decoding. The encoder builds one output line
// at a time in a small buffer (a soft break may move the text after the last
// blank to the next line) and hands each finished line to the caller's
// buffer; runs of plain characters are copied without per-byte decisions.
#include "mime/mime_code_qp.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// "=" and two upper-case hexadecimal digits for every byte, and the form a
// literal or quoted byte takes (the byte itself, or "=XX"), padded to 4.
constexpr std::array<std::array<char, 4>, 256> MakeQuotedForms() {
  std::array<std::array<char, 4>, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = {'=', kMimeHexDigits[c >> 4], kMimeHexDigits[c & 15], 0};
  return t;
}
constexpr std::array<std::array<char, 4>, 256> kQuotedForm = MakeQuotedForms();

constexpr std::array<std::array<char, 4>, 256> MakeEncodedForms() {
  std::array<std::array<char, 4>, 256> t = MakeQuotedForms();
  for (int c = '!'; c <= '~'; ++c) {
    if (c != '=') t[c] = {static_cast<char>(c), 0, 0, 0};
  }
  return t;
}
constexpr std::array<std::array<char, 4>, 256> kEncoded = MakeEncodedForms();

// Output width of a byte that needs no rule: 1 (as it is) or 3 ("=XX");
// 0 for blanks, line breaks and "." (body mode).
constexpr std::array<unsigned char, 256> MakeWidths(bool header) {
  std::array<unsigned char, 256> t{};
  const std::array<unsigned char, 256> kinds = MakeKinds(header);
  for (int c = 0; c < 256; ++c) t[c] = kinds[c] == kLiteral ? 1 : kinds[c] == kQuoted ? 3 : 0;
  return t;
}
constexpr std::array<unsigned char, 256> kBodyWidths = MakeWidths(false);
constexpr std::array<unsigned char, 256> kHeaderWidths = MakeWidths(true);

// Hands one finished output line to `sink`. In body mode a line that would
// begin with "From ", after any number of ">", has that "F" written "=46"
// instead (RFC 2049 section 3): no MBOX reader takes it for a message
// separator or adds a ">" of its own, so every reader shows the line as it
// was. A line that grows past 75 characters by it gets a soft break where
// no "=XX" is cut.
void PutLine(detail::ByteSink& sink, const unsigned char* line, std::size_t len, bool body) {
  std::size_t quotes = 0;
  while (body && quotes < len && line[quotes] == '>') ++quotes;
  if (!body || len < quotes + 5 || std::memcmp(line + quotes, "From ", 5) != 0) {
    sink.Put(line, len);
    return;
  }
  sink.Put(line, quotes);
  sink.Put("=46", 3);
  const std::size_t rest = quotes + 1;
  if (len + 2 <= kMaxLine) {
    sink.Put(line + rest, len - rest);
    return;
  }
  std::size_t split = rest;
  while (split < len) {
    const std::size_t step = line[split] == '=' ? 3 : 1;
    if (split + 2 + step > kMaxLine) break;
    split += step;
  }
  sink.Put(line + rest, split - rest);
  sink.Put("=\r\n", 3);
  sink.Put(line + split, len - split);
}

}  // namespace

std::size_t CMimeCodeQP::GetEncodeLength() const {
  std::size_t s = input_length_;
  std::size_t i = 0;
#if defined(__SSE2__)
  // 16 bytes at a time: a digit is below 10 after "0" is taken off, a
  // letter below 26 after its lower case less "a" (unsigned, wrapping).
  for (; i + 16 <= input_length_; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input_ + i));
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i alnum =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit),
                     _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(25)), letter));
    s += 2 * (16 - static_cast<std::size_t>(
                       __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(alnum)))));
  }
#endif
  for (; i < input_length_; ++i) {
    if (!IsMimeAlnum(input_[i])) s += 2;
  }
  return s + s / 74 * 6;
}

std::size_t CMimeCodeQP::Encode(unsigned char* out, std::size_t capacity) const {
  const unsigned char* in = input_;
  const std::size_t n = input_length_;
  const bool body = mode_ == kBodyText;
  const unsigned char* kinds = body ? kBodyKinds.data() : kHeaderKinds.data();
  const unsigned char* widths = body ? kBodyWidths.data() : kHeaderWidths.data();
  detail::BufferSink sink(out, capacity);

  // A line never holds more than 76 characters; the slack lets the 16-byte
  // and 4-byte stores below run past the line's end.
  unsigned char line[128];
  std::size_t len = 0;
  std::size_t break_at = 0;  // just after the last blank that may take a soft break; 0: none
  [[maybe_unused]] bool sparse = false;  // the last chunk held little plain text

  // A soft break right after the last blank that may take one, or else at
  // the end of the line; the rest of the line moves to the new one. False
  // when the output is full.
  auto SoftBreak = [&]() {
    const std::size_t keep = break_at != 0 ? break_at : len;
    PutLine(sink, line, keep, body);
    sink.Put("=\r\n", 3);
    if (sink.Full()) return false;
    std::memmove(line, line + keep, len - keep);
    len -= keep;
    break_at = 0;
    return true;
  };

  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // The run of plain characters and blanks that stay as they are, up to 16
    // bytes at a time and up to the line's room, goes onto the line in one
    // step. After a chunk with little such text, a stretch of bytes goes
    // through the byte-by-byte path first (binary data).
    while (!sparse && len < kMaxLine && i + 17 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      // "!" to "~" other than "=": signed compares work as all are below 0x80.
      const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(' ')),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
      const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')), printable);
      const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
      const unsigned other =
          ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(plain, blank))) & 0xFFFF;
      unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
      std::size_t k = other != 0 ? static_cast<std::size_t>(__builtin_ctz(other)) : 16;
      k = std::min(k, kMaxLine - len);
      if (body) {
        // The byte after the run is in reach (i + k < n - 1): a blank that
        // ends the run before a CR is encoded. A "." can stand alone on a
        // line only when both neighbours lie outside the run, which needs a
        // run of at most 2 bytes.
        if (k != 0 && ((blanks >> (k - 1)) & 1) && in[i + k] == '\r') --k;
        if (k <= 2 && k != 0 && std::memchr(in + i, '.', k)) k = 0;
      }
      if (k < 4) sparse = true;
      if (k == 0) break;
      std::memcpy(line + len, in + i, 16);  // only k of them count
      blanks &= (1u << k) - 1;
      if (len == 0) blanks &= ~1u;
      if (blanks != 0) break_at = len + (31 - static_cast<std::size_t>(__builtin_clz(blanks))) + 1;
      len += k;
      i += k;
    }
    if (i >= n) break;
    // Bytes that need no rule, until one that does or until the 16-byte path
    // may take over again.
    std::size_t budget = sparse ? 32 : 1;
    sparse = false;
#else
    std::size_t budget = n;
#endif
    std::size_t width;
    while (budget != 0 && (width = widths[in[i]]) != 0) {
      if (len + width > kMaxLine && !SoftBreak()) return sink.Written();
      // Both forms in one 4-byte store: the byte itself, or "=XX".
      std::memcpy(line + len, kEncoded[in[i]].data(), 4);
      len += width;
      --budget;
      if (++i == n) break;
    }
    if (i >= n) break;
    const unsigned char c = in[i];
    const unsigned char kind = kinds[c];
    if (kind == kLiteral || kind == kQuoted) continue;  // the budget ran out

    bool quote;
    if (kind == kLineBreak) {
      line[len++] = c;
      PutLine(sink, line, len, body);
      if (sink.Full()) return sink.Written();
      len = 0;
      break_at = 0;
      ++i;
      continue;
    } else if (kind == kBlank) {
      quote = i + 1 == n || (body && in[i + 1] == '\r');
    } else {  // kDot
      quote = i >= 2 && in[i - 2] == '\r' && in[i - 1] == '\n' && i + 2 < n && in[i + 1] == '\r' &&
              in[i + 2] == '\n';
    }

    if (len + (quote ? 3 : 1) > kMaxLine && !SoftBreak()) return sink.Written();
    if (quote) {
      std::memcpy(line + len, kQuotedForm[c].data(), 4);
      len += 3;
    } else {
      if (kind == kBlank && len > 0) break_at = len + 1;
      line[len++] = c;
    }
    ++i;
  }
  PutLine(sink, line, len, body);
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
      const std::size_t run_end =
          eq ? static_cast<std::size_t>(static_cast<const unsigned char*>(eq) - in) : n;
      const std::size_t k = std::min(run_end - i, capacity - written);
      std::memcpy(out + written, in + i, k);
      written += k;
      i += k;
      continue;
    }
    if (i + 2 < n && IsMimeHexDigit(in[i + 1]) && IsMimeHexDigit(in[i + 2])) {
      out[written++] =
          static_cast<unsigned char>(MimeHexValue(in[i + 1]) * 16 + MimeHexValue(in[i + 2]));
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
