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
  out.reserve(out.size() + text.size() / 4 * 3 + 3);
  for (unsigned char c : text) {
    int8_t v = kTable[c];
    if (v == kSkip) continue;
    if (v == kBad) return false;
    if (v == kPad) {
      // "=" only in the last two places of a group.
      if (count_ < 2) return false;
      ++padding_;
      ++count_;
    } else {
      if (ended_ || padding_) return false;
      bits_ = (bits_ << 6) | static_cast<uint32_t>(v);
      ++count_;
    }
    if (count_ == 4) {
      uint32_t b = bits_ << (6 * padding_);
      out.push_back(static_cast<char>(b >> 16));
      if (padding_ < 2) out.push_back(static_cast<char>(b >> 8));
      if (padding_ < 1) out.push_back(static_cast<char>(b));
      if (padding_) ended_ = true;
      bits_ = 0;
      count_ = 0;
      padding_ = 0;
    }
  }
  return true;
}

}  // namespace dxl
