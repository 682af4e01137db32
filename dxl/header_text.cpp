#include "dxl/header_text.h"

#include <array>
#include <cctype>

#include "mime/mime_encoded_word.h"
#include "sys/code_page.h"
#include "sys/utf16.h"

namespace dxl {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The header body on one line: the line break before each folded line
// removed (the blank that follows it stays), the last line end dropped, a
// zero byte a blank.
std::string Unfolded(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') continue;
    out.push_back(c == '\0' ? ' ' : c);
  }
  return out;
}

// Text outside encoded words: UTF-8 as it is, anything else as
// windows-1252.
void AppendPlain(std::string& out, std::string_view text) {
  if (text.empty()) return;
  bool valid = true;
  for (size_t i = 0; i < text.size() && valid;) {
    const size_t n = sys::Utf8SequenceLength(text, i);
    valid = n != 0;
    i += n;
  }
  if (valid) {
    out.append(text);
    return;
  }
  try {
    out += sys::CharsetToUtf8(text, "windows-1252");
  } catch (const sys::UnknownCodePage&) {
    out += sys::SanitizeUtf8(text);
  }
}

struct EncodedWord {
  size_t End = 0;    // one past its "?="
  std::string Text;  // decoded to UTF-8
};

// The encoded word "=?charset?X?text?=" at `at`, if one starts there.
std::optional<EncodedWord> EncodedWordAt(std::string_view text, size_t at) {
  if (text.compare(at, 2, "=?") != 0) return std::nullopt;
  const size_t charset_end = text.find('?', at + 2);
  if (charset_end == std::string_view::npos || charset_end == at + 2 ||
      charset_end + 2 >= text.size() || text[charset_end + 2] != '?')
    return std::nullopt;
  const char letter =
      static_cast<char>(std::toupper(static_cast<unsigned char>(text[charset_end + 1])));
  if (letter != 'B' && letter != 'Q') return std::nullopt;
  const size_t encoded_begin = charset_end + 3;
  const size_t end = text.find("?=", encoded_begin);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view encoded = text.substr(encoded_begin, end - encoded_begin);
  for (char c : encoded)
    if (IsBlank(c)) return std::nullopt;
  // RFC 2231 lets a language follow the charset: "utf-8*en".
  std::string charset(text.substr(at + 2, charset_end - at - 2));
  if (size_t star = charset.find('*'); star != std::string::npos) charset.resize(star);

  mime::CMimeEncodedWord coder;
  const std::string word(text.substr(at, end + 2 - at));
  coder.SetInput(word, false);
  std::string bytes(coder.GetOutputLength(), '\0');
  bytes.resize(coder.GetOutput(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));

  EncodedWord decoded;
  decoded.End = end + 2;
  try {
    decoded.Text = sys::CharsetToUtf8(bytes, charset);
  } catch (const sys::UnknownCodePage&) {
    // A charset iconv does not know: the bytes as they are, where valid.
    decoded.Text = sys::SanitizeUtf8(bytes);
  }
  // A header field is one line: a line break or zero byte that a word
  // encodes is a blank.
  for (char& c : decoded.Text)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return decoded;
}

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string DecodeHeaderBody(std::string_view body) {
  const std::string line = Unfolded(body);
  const std::string_view text = TrimmedView(line);
  std::string out;
  out.reserve(text.size());
  size_t plain_begin = 0;
  bool after_word = false;
  for (size_t at = 0; at < text.size();) {
    std::optional<EncodedWord> word = text[at] == '=' ? EncodedWordAt(text, at) : std::nullopt;
    if (!word) {
      ++at;
      continue;
    }
    // Only white space between two encoded words is dropped.
    const std::string_view between = text.substr(plain_begin, at - plain_begin);
    if (!(after_word && TrimmedView(between).empty())) AppendPlain(out, between);
    out += word->Text;
    at = plain_begin = word->End;
    after_word = true;
  }
  AppendPlain(out, text.substr(plain_begin));
  return out;
}

namespace {

// A cursor over a date's text that skips blanks and comments.
class DateTokens {
 public:
  explicit DateTokens(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (IsBlank(c) || c == '\r' || c == '\n') {
        ++at_;
      } else if (c == '(') {
        int depth = 0;
        for (; at_ < text_.size(); ++at_) {
          if (text_[at_] == '(') ++depth;
          if (text_[at_] == ')' && --depth == 0) break;
        }
        if (at_ < text_.size()) ++at_;
      } else {
        break;
      }
    }
  }
  bool Number(int min_digits, int max_digits, int* value) {
    SkipSpace();
    int n = 0, digits = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) &&
           digits < max_digits) {
      n = n * 10 + (text_[at_] - '0');
      ++at_;
      ++digits;
    }
    *value = n;
    return digits >= min_digits;
  }
  std::string Word() {
    SkipSpace();
    std::string word;
    while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])))
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_++]))));
    return word;
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  char Peek() {
    SkipSpace();
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  bool AtEnd() {
    SkipSpace();
    return at_ >= text_.size();
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

int MonthOf(const std::string& name) {
  static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (name.size() >= 3 && name.compare(0, 3, kMonths[i]) == 0) return static_cast<int>(i) + 1;
  return 0;
}

// Obsolete zone names (RFC 5322 section 4.3); military letters other than
// Z carry no reliable meaning and count as +0000.
std::optional<int> ZoneOfName(const std::string& name) {
  struct Zone {
    const char* Name;
    int Minutes;
  };
  static constexpr Zone kZones[] = {{"ut", 0},        {"gmt", 0},       {"z", 0},
                                    {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60},
                                    {"cdt", -5 * 60}, {"mst", -7 * 60}, {"mdt", -6 * 60},
                                    {"pst", -8 * 60}, {"pdt", -7 * 60}};
  for (const Zone& zone : kZones)
    if (name == zone.Name) return zone.Minutes;
  if (name.size() == 1) return 0;
  return std::nullopt;
}

}  // namespace

std::optional<LNDatetime> ParseMailDate(std::string_view text) {
  DateTokens tokens(text);
  // An optional day name and comma.
  if (std::isalpha(static_cast<unsigned char>(tokens.Peek()))) {
    tokens.Word();
    if (!tokens.Take(',')) return std::nullopt;
  }
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!tokens.Number(1, 2, &day)) return std::nullopt;
  const int month = MonthOf(tokens.Word());
  if (!month || !tokens.Number(2, 4, &year)) return std::nullopt;
  // Two- and three-digit years (RFC 5322 section 4.3).
  if (year < 50)
    year += 2000;
  else if (year < 1000)
    year += 1900;
  if (!tokens.Number(1, 2, &hour) || !tokens.Take(':') || !tokens.Number(1, 2, &minute))
    return std::nullopt;
  if (tokens.Take(':') && !tokens.Number(1, 2, &second)) return std::nullopt;
  int zone = 0;
  const char sign = tokens.Peek();
  if (sign == '+' || sign == '-') {
    tokens.Take(sign);
    int hhmm = 0;
    if (!tokens.Number(4, 4, &hhmm) || hhmm % 100 > 59) return std::nullopt;
    zone = (sign == '-' ? -1 : 1) * (hhmm / 100 * 60 + hhmm % 100);
  } else if (!tokens.AtEnd()) {
    std::optional<int> named = ZoneOfName(tokens.Word());
    if (!named) return std::nullopt;
    zone = *named;
  }
  if (!tokens.AtEnd()) return std::nullopt;
  // A leap second is kept as the last second of its minute.
  if (second == 60) second = 59;
  try {
    return LNDatetime::FromParts(year, month, day, hour, minute, second, 0, zone);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace dxl
