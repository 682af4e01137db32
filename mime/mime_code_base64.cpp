// Base64 encoding and decoding, whole or in pieces. The encoder works a line (57 input bytes) at
// a time straight into the caller's buffer: where the processor has AVX2,
// 24 bytes a step in vector registers, else through a table that turns 12
// bits into two characters.
#include "mime/mime_code_base64.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace mime {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineChars = 76;
constexpr std::size_t kLineBytes = 57;  // 19 groups of 3

constexpr std::array<char, 8192> MakePairTable() {
  std::array<char, 8192> t{};
  for (int i = 0; i < 4096; ++i) {
    t[2 * i] = kAlphabet[i >> 6];
    t[2 * i + 1] = kAlphabet[i & 63];
  }
  return t;
}
constexpr std::array<char, 8192> kPairs = MakePairTable();

constexpr unsigned char kSkip = 0xFE;
constexpr unsigned char kStop = 0xFF;
constexpr std::array<unsigned char, 256> MakeDecodeTable() {
  std::array<unsigned char, 256> t{};
  for (auto& v : t) v = kStop;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  t['\r'] = kSkip;
  t['\n'] = kSkip;
  return t;
}
constexpr std::array<unsigned char, 256> kDecode = MakeDecodeTable();

// The streaming decoder's table: blanks are skipped as line breaks are,
// and "=" is told apart from the characters it refuses.
constexpr std::int8_t kStreamSkip = -2;
constexpr std::int8_t kStreamBad = -1;
constexpr std::int8_t kStreamPad = -3;

constexpr std::array<std::int8_t, 256> MakeStreamTable() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = kStreamBad;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  t[' '] = t['\t'] = t['\r'] = t['\n'] = kStreamSkip;
  t['='] = kStreamPad;
  return t;
}

constexpr std::array<std::int8_t, 256> kStreamTable = MakeStreamTable();

inline void EncodeGroup(const unsigned char* in, unsigned char* out) {
  const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, &kPairs[(v >> 12) * 2], 2);
  std::memcpy(out + 2, &kPairs[(v & 0xFFF) * 2], 2);
}

// Two groups from one 8-byte load (the caller guarantees 8 readable bytes).
inline void EncodeTwoGroups(const unsigned char* in, unsigned char* out) {
  std::uint64_t w;
  std::memcpy(&w, in, 8);
  w = __builtin_bswap64(w);  // first input byte in the top bits
  std::memcpy(out, &kPairs[((w >> 52) & 0xFFF) * 2], 2);
  std::memcpy(out + 2, &kPairs[((w >> 40) & 0xFFF) * 2], 2);
  std::memcpy(out + 4, &kPairs[((w >> 28) & 0xFFF) * 2], 2);
  std::memcpy(out + 6, &kPairs[((w >> 16) & 0xFFF) * 2], 2);
}

// One full line of 57 bytes into 76 characters followed by `eol` (CRLF or
// LF). The nine double groups read bytes 0 to 55 (the last load starts at
// 48); the 19th group is done on its own, so nothing past the line is read.
inline void EncodeFullLine(const unsigned char* in, unsigned char* out, std::string_view eol) {
  for (int g = 0; g < 18; g += 2) EncodeTwoGroups(in + g * 3, out + g * 4);
  EncodeGroup(in + 54, out + 72);
  std::memcpy(out + 76, eol.data(), eol.size());
}

// `lines` full lines one after another (attachments are mostly that).
void EncodeFullLinesPortable(const unsigned char* in, std::size_t lines, unsigned char* out,
                             std::string_view eol) {
  const std::size_t stride = kLineChars + eol.size();
  for (std::size_t l = 0; l < lines; ++l)
    EncodeFullLine(in + l * kLineBytes, out + l * stride, eol);
}

#if defined(__x86_64__)
// Twelve bytes in each 128-bit half (at its start) into sixteen characters
// (Mula and Lemire's method): the bytes of each group are spread over a
// 32-bit lane, two multiplications move the four 6-bit values into the
// lane's four bytes, and a small table adds the offset of each value's
// range of the alphabet.
__attribute__((target("avx2"))) inline __m256i EncodeTwentyFourBytes(__m256i in) {
  in =
      _mm256_shuffle_epi8(in, _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                                              10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
  const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00)),
                                          _mm256_set1_epi32(0x04000040));
  const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0)),
                                         _mm256_set1_epi32(0x01000010));
  const __m256i values = _mm256_or_si256(high, low);
  // 0..25 select 13, 26..51 select 0, 52..63 select 1..12.
  __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
  const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
  range = _mm256_or_si256(range, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
  const __m256i offsets =
      _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                       '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,  //
                       'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                       '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
}

// The line's first 48 bytes in two vector steps (loads reach byte 51), the
// last nine through the table, so nothing past the line is read.
__attribute__((target("avx2"))) void EncodeFullLinesAvx2(const unsigned char* in, std::size_t lines,
                                                         unsigned char* out, std::string_view eol) {
  const std::size_t stride = kLineChars + eol.size();
  for (std::size_t l = 0; l < lines; ++l, in += kLineBytes, out += stride) {
    for (int step = 0; step < 2; ++step) {
      const unsigned char* p = in + 24 * step;
      const __m256i bytes = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * step),
                          EncodeTwentyFourBytes(bytes));
    }
    EncodeTwoGroups(in + 48, out + 64);
    EncodeGroup(in + 54, out + 72);
    std::memcpy(out + 76, eol.data(), eol.size());
  }
}
#endif

using FullLinesEncoder = void (*)(const unsigned char*, std::size_t, unsigned char*,
                                  std::string_view);

FullLinesEncoder ChooseFullLinesEncoder() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return EncodeFullLinesAvx2;
#endif
  return EncodeFullLinesPortable;
}

void EncodeFullLines(const unsigned char* in, std::size_t lines, unsigned char* out,
                     std::string_view eol) {
  static const FullLinesEncoder encoder = ChooseFullLinesEncoder();
  encoder(in, lines, out, eol);
}

}  // namespace

std::size_t CMimeCodeBase64::EncodeBlock(const unsigned char* in, std::size_t n,
                                         unsigned char* out) {
  std::size_t i = 0;
  unsigned char* o = out;
  for (; i + 8 <= n; i += 6, o += 8) EncodeTwoGroups(in + i, o);
  for (; i + 3 <= n; i += 3, o += 4) EncodeGroup(in + i, o);
  const std::size_t rest = n - i;
  if (rest != 0) {
    const std::uint32_t v =
        (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    o[0] = static_cast<unsigned char>(kAlphabet[(v >> 18) & 63]);
    o[1] = static_cast<unsigned char>(kAlphabet[(v >> 12) & 63]);
    o[2] = rest == 2 ? static_cast<unsigned char>(kAlphabet[(v >> 6) & 63]) : '=';
    o[3] = '=';
    o += 4;
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t CMimeCodeBase64::LineBrokenSize(std::size_t n, std::size_t line_end_size) {
  const std::size_t e = EncodedSize(n);
  return e + (e / kLineChars + 1) * line_end_size;
}

std::size_t CMimeCodeBase64::GetEncodeLength() const {
  return line_breaks_ ? LineBrokenSize(input_length_, lf_line_breaks_ ? 1 : 2)
                      : EncodedSize(input_length_);
}

std::size_t CMimeCodeBase64::GetDecodeLength() const { return input_length_ * 3 / 4 + 2; }

std::size_t CMimeCodeBase64::Encode(unsigned char* out, std::size_t capacity) const {
  const unsigned char* in = input_;
  const std::size_t n = input_length_;
  std::size_t written = 0;
  std::size_t i = 0;
  const std::size_t line_input = line_breaks_ ? kLineBytes : n;
  const std::string_view line_end = !line_breaks_ ? "" : lf_line_breaks_ ? "\n" : "\r\n";
  const std::size_t eol = line_end.size();
  while (i < n) {
    const std::size_t chunk = std::min(line_input, n - i);
    const std::size_t size = EncodedSize(chunk) + eol;
    const std::size_t room = capacity - written;
    if (line_breaks_ && chunk == kLineBytes && room >= size) {
      const std::size_t lines = std::min((n - i) / kLineBytes, room / size);
      EncodeFullLines(in + i, lines, out + written, line_end);
      written += lines * size;
      i += lines * kLineBytes;
      continue;
    } else if (room >= size) {
      EncodeBlock(in + i, chunk, out + written);
      if (eol) std::memcpy(out + written + size - eol, line_end.data(), eol);
    } else {
      // The last piece that fits only in part: the whole groups that fit go
      // straight in, the group cut by the capacity through a small buffer.
      const std::size_t groups = std::min(room / 4, (chunk + 2) / 3);
      const std::size_t whole = std::min(groups * 3, chunk);
      std::size_t k = EncodeBlock(in + i, whole, out + written);
      unsigned char tail[8];
      std::size_t tail_len = 0;
      if (whole < chunk) {
        tail_len = EncodeBlock(in + i + whole, std::min<std::size_t>(3, chunk - whole), tail);
      }
      if (whole + 3 >= chunk && eol) {
        std::memcpy(tail + tail_len, line_end.data(), eol);
        tail_len += eol;
      }
      const std::size_t t = std::min(tail_len, room - k);
      std::memcpy(out + written + k, tail, t);
      return written + k + t;
    }
    written += size;
    i += chunk;
  }
  return written;
}

std::size_t CMimeCodeBase64::Decode(unsigned char* out, std::size_t capacity) {
  // The content ends at its first character that is neither base64 nor a
  // line break: "=", a blank or anything else.
  std::size_t end = 0;
  while (end < input_length_ && kDecode[input_[end]] != kStop) ++end;
  const std::string_view text(reinterpret_cast<const char*>(input_), end);
  Base64Stream stream;
  bool ok = true;
  // A fresh stream gives three bytes for every four characters, and a cut
  // last group two at the most: where the room holds that, straight in.
  char* const start = reinterpret_cast<char*>(out);
  if (capacity >= end / 4 * 3 + 2)
    return static_cast<std::size_t>(stream.FinishCutGroup(stream.Decode(text, start, ok)) - start);
  std::string bytes;
  stream.Decode(text, bytes);
  stream.FinishCutGroup(bytes);
  const std::size_t k = std::min(bytes.size(), capacity);
  if (k != 0) std::memcpy(out, bytes.data(), k);
  return k;
}

bool Base64Stream::Decode(std::string_view text, std::string& out) {
  // Room for every group the text can complete (up to three characters of
  // a group may be left from the last piece); trimmed at the end.
  const std::size_t start = out.size();
  out.resize(start + text.size() / 4 * 3 + 3);
  bool ok = true;
  char* const w = Decode(text, out.data() + start, ok);
  out.resize(static_cast<std::size_t>(w - out.data()));
  return ok;
}

char* Base64Stream::Decode(std::string_view text, char* w, bool& ok) {
  ok = true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    // Whole groups of four alphabet characters, the bulk of every line,
    // four at a time.
    if (count_ == 0 && !ended_) {
      while (end - p >= 4) {
        const int a = kStreamTable[p[0]], b = kStreamTable[p[1]];
        const int c = kStreamTable[p[2]], d = kStreamTable[p[3]];
        if ((a | b | c | d) < 0) break;
        const std::uint32_t v = static_cast<std::uint32_t>(a) << 18 |
                                static_cast<std::uint32_t>(b) << 12 |
                                static_cast<std::uint32_t>(c) << 6 | static_cast<std::uint32_t>(d);
        w[0] = static_cast<char>(v >> 16);
        w[1] = static_cast<char>(v >> 8);
        w[2] = static_cast<char>(v);
        w += 3;
        p += 4;
      }
      if (p == end) break;
    }
    // Anything else (line breaks, padding, a group split across pieces),
    // one character at a time.
    const std::int8_t v = kStreamTable[*p++];
    if (v == kStreamSkip) continue;
    if (v == kStreamBad) {
      ok = false;
      break;
    }
    if (v == kStreamPad) {
      // "=" only in the last two places of a group.
      if (count_ < 2) {
        ok = false;
        break;
      }
      ++padding_;
      ++count_;
    } else {
      if (ended_ || padding_) {
        ok = false;
        break;
      }
      bits_ = (bits_ << 6) | static_cast<std::uint32_t>(v);
      ++count_;
    }
    if (count_ == 4) {
      const std::uint32_t b = bits_ << (6 * padding_);
      *w++ = static_cast<char>(b >> 16);
      if (padding_ < 2) *w++ = static_cast<char>(b >> 8);
      if (padding_ < 1) *w++ = static_cast<char>(b);
      if (padding_) ended_ = true;
      bits_ = 0;
      count_ = 0;
      padding_ = 0;
    }
  }
  return w;
}

void Base64Stream::FinishCutGroup(std::string& out) const {
  char bytes[2];
  out.append(bytes, static_cast<std::size_t>(FinishCutGroup(bytes) - bytes));
}

char* Base64Stream::FinishCutGroup(char* out) const {
  const int characters = count_ - padding_;
  if (characters == 2) {
    *out++ = static_cast<char>(bits_ >> 4);
  } else if (characters == 3) {
    *out++ = static_cast<char>(bits_ >> 10);
    *out++ = static_cast<char>(bits_ >> 2);
  }
  return out;
}

std::string EncodeBase64Text(std::string_view bytes) {
  std::string text(CMimeCodeBase64::EncodedSize(bytes.size()), '\0');
  CMimeCodeBase64::EncodeBlock(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               reinterpret_cast<unsigned char*>(text.data()));
  return text;
}

}  // namespace mime
