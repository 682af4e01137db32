#include "dxl/attribute_limit.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dxl {
namespace {

// The bytes of an element name kept for the message.
constexpr size_t kNameKept = 64;

// Character classes, looked up rather than compared one by one: the scan
// looks at every byte of a tag.
constexpr unsigned char kEndsName = 1;  // white space, "/", ">", "="
constexpr unsigned char kTagMark = 2;   // a quote, "=", ">"

constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {' ', '\t', '\r', '\n', '/'}) classes[c] = kEndsName;
  for (unsigned char c : {'"', '\''}) classes[c] = kTagMark;
  for (unsigned char c : {'=', '>'}) classes[c] = kEndsName | kTagMark;
  return classes;
}();

bool Is(char c, unsigned char what) { return kClasses[static_cast<unsigned char>(c)] & what; }

// Line ends between `p` and `end`, found with memchr (lines are long
// enough that this beats looking at each byte).
long CountLines(const char* p, const char* end) {
  long lines = 0;
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!p) break;
    ++lines;
    ++p;
  }
  return lines;
}

}  // namespace

// From the first two bytes.
void AttributeLimit::DetectWidth(const char* bytes, size_t n) {
  const auto b = [&](size_t i) { return i < n ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
  if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == '<' && b(1) == 0))
    width_ = Width::kUtf16LittleEndian;
  else if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) == '<'))
    width_ = Width::kUtf16BigEndian;
  else
    width_ = Width::kOne;
}

std::optional<AttributeLimit::Excess> AttributeLimit::Scan(const char* bytes, size_t n) {
  if (width_ == Width::kUnknown) {
    // A first piece of one byte waits for the next (or the end).
    if (first_byte_ < 0 && n == 1) {
      first_byte_ = static_cast<unsigned char>(bytes[0]);
      return std::nullopt;
    }
    if (first_byte_ >= 0) {
      const char head[2] = {static_cast<char>(first_byte_), n > 0 ? bytes[0] : '\0'};
      DetectWidth(head, n > 0 ? 2 : 1);
      if (auto excess = Scan(head, 1)) return excess;
    } else {
      DetectWidth(bytes, n);
    }
  }
  if (width_ == Width::kOne) return ScanNarrow(bytes, n);
  // UTF-16: one byte per unit, ASCII as it is and any other unit as a
  // letter, which is all the scan needs.
  narrowed_.clear();
  size_t i = 0;
  const bool little = width_ == Width::kUtf16LittleEndian;
  auto unit = [&](unsigned char first, unsigned char second) {
    const unsigned value = little ? (first | (second << 8)) : ((first << 8) | second);
    narrowed_.push_back(value < 0x80 ? static_cast<char>(value) : 'x');
  };
  if (odd_byte_ >= 0 && n > 0) {
    unit(static_cast<unsigned char>(odd_byte_), static_cast<unsigned char>(bytes[0]));
    odd_byte_ = -1;
    i = 1;
  }
  for (; i + 1 < n; i += 2)
    unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
  if (i < n) odd_byte_ = static_cast<unsigned char>(bytes[i]);
  return ScanNarrow(narrowed_.data(), narrowed_.size());
}

std::optional<AttributeLimit::Excess> AttributeLimit::ScanNarrow(const char* bytes, size_t n) {
  const char* p = bytes;
  const char* const end = bytes + n;
  // Lines are counted in runs, up to where a start tag begins and at the
  // piece's end, so that every byte is counted once and not one at a time.
  const char* counted = bytes;
  const auto count_lines_to = [&](const char* at) {
    line_ += CountLines(counted, at);
    counted = at;
  };
  // Skips past the next `c`, where the state becomes `next`.
  const auto skip_past = [&](char c, State next) {
    const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
    if (!found) {
      p = end;
      return;
    }
    p = static_cast<const char*>(found) + 1;
    state_ = next;
  };
  while (p < end) {
    switch (state_) {
      // The states that cover most bytes skip to what ends them.
      case State::kText:
        skip_past('<', State::kOpen);
        continue;
      case State::kQuoted:
        skip_past(quote_, quoted_from_);
        continue;
      case State::kEndTag:
        skip_past('>', State::kText);
        continue;
      case State::kName: {
        const char* name = p;
        while (p < end && !Is(*p, kEndsName)) ++p;
        name_.append(name, std::min(static_cast<size_t>(p - name),
                                    kNameKept - std::min(kNameKept, name_.size())));
        if (p < end) state_ = State::kTag;
        continue;
      }
      case State::kTag:
        while (p < end && !Is(*p, kTagMark)) ++p;
        if (p == end) continue;
        break;
      default:
        break;
    }
    const char c = *p++;
    switch (state_) {
      case State::kOpen:
        if (c == '!') {
          state_ = State::kBang;
          bang_.clear();
        } else if (c == '?') {
          state_ = State::kInstruction;
          matched_ = 0;
        } else if (c == '/') {
          state_ = State::kEndTag;
        } else {
          count_lines_to(p - 1);
          state_ = State::kName;
          tag_line_ = line_;
          count_ = 0;
          name_.assign(1, c);
        }
        break;
      case State::kBang:
        bang_.push_back(c);
        if (bang_ == "--" || bang_ == "[CDATA[") {
          state_ = State::kMarked;
          closer_ = bang_[0] == '-' ? '-' : ']';
          matched_ = 0;
        } else if (bang_.size() >= 7 || (bang_[0] != '-' && bang_[0] != '[')) {
          // A DOCTYPE (or another declaration), read to its ">".
          state_ = State::kDeclaration;
          brackets_ = 0;
          if (c == '>')
            state_ = State::kText;
          else if (c == '[')
            ++brackets_;
        }
        break;
      case State::kMarked:
        // Ends with two `closer_` and ">": "-->" or "]]>".
        if (c == closer_) {
          matched_ = std::min(matched_ + 1, 2);
        } else {
          if (c == '>' && matched_ == 2) state_ = State::kText;
          matched_ = 0;
        }
        break;
      case State::kInstruction:
        if (c == '>' && matched_ == 1) state_ = State::kText;
        matched_ = c == '?' ? 1 : 0;
        break;
      case State::kDeclaration:
        if (c == '"' || c == '\'') {
          quote_ = c;
          quoted_from_ = State::kDeclaration;
          state_ = State::kQuoted;
        } else if (c == '[') {
          ++brackets_;
        } else if (c == ']') {
          if (brackets_ > 0) --brackets_;
        } else if (c == '>' && brackets_ == 0) {
          state_ = State::kText;
        }
        break;
      case State::kTag:
        if (c == '"' || c == '\'') {
          quote_ = c;
          quoted_from_ = State::kTag;
          state_ = State::kQuoted;
        } else if (c == '=') {
          if (++count_ > max_) return Excess{tag_line_, name_};
        } else {
          state_ = State::kText;  // '>'
        }
        break;
      default:
        break;
    }
  }
  count_lines_to(end);
  return std::nullopt;
}

}  // namespace dxl
