#include "dxl/base64_stream.h"

#include <array>

namespace dxl {
namespace {

constexpr int8_t kSkip = -2;
constexpr int8_t kBad = -1;
constexpr int8_t kPad = -3;

constexpr std::array<int8_t, 256> MakeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = kBad;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  t[' '] = t['\t'] = t['\r'] = t['\n'] = kSkip;
  t['='] = kPad;
  return t;
}

constexpr std::array<int8_t, 256> kTable = MakeTable();

}  // namespace

bool Base64Stream::Decode(std::string_view text, std::string& out) {
  // Room for every group the text can complete (up to three characters of
  // a group may be left from the last piece); trimmed at the end.
  const size_t start = out.size();
  out.resize(start + text.size() / 4 * 3 + 6);
  char* w = out.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  bool ok = true;
  while (p < end) {
    // Whole groups of four alphabet characters, the bulk of every line,
    // four at a time.
    if (count_ == 0 && !ended_) {
      while (end - p >= 4) {
        const int a = kTable[p[0]], b = kTable[p[1]], c = kTable[p[2]], d = kTable[p[3]];
        if ((a | b | c | d) < 0) break;
        const uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                           static_cast<uint32_t>(c) << 6 | static_cast<uint32_t>(d);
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
    const int8_t v = kTable[*p++];
    if (v == kSkip) continue;
    if (v == kBad) {
      ok = false;
      break;
    }
    if (v == kPad) {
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
      bits_ = (bits_ << 6) | static_cast<uint32_t>(v);
      ++count_;
    }
    if (count_ == 4) {
      const uint32_t b = bits_ << (6 * padding_);
      *w++ = static_cast<char>(b >> 16);
      if (padding_ < 2) *w++ = static_cast<char>(b >> 8);
      if (padding_ < 1) *w++ = static_cast<char>(b);
      if (padding_) ended_ = true;
      bits_ = 0;
      count_ = 0;
      padding_ = 0;
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return ok;
}

}  // namespace dxl
