#include "mail/header_values.h"

#include <algorithm>

#include "mime/mime_code_base64.h"
#include "sys/utf16.h"

namespace mail {
namespace {

// "=?utf-8?B?" + base64 + "?=" stays within 75 characters with 45 bytes.
constexpr std::size_t kBytesPerWord = 45;
constexpr std::size_t kMaxLine = 78;
// The longest word kept as it is. With a field's name, a blank and quotes
// around it, its line stays within RFC 5322's hard limit of 998 octets;
// folding cannot break a word, so a longer one goes as encoded words.
constexpr std::size_t kLongestPlainWord = 960;

// RFC 5322 atext.
bool IsAtext(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// RFC 2231 attribute-char: what an extended value keeps as it is.
bool IsAttributeChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsPrintableAscii(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Line breaks and tabs become blanks, so a header text never starts a new
// field; leading and trailing blanks go.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // one blank for CR LF
    out.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Whether a run of `text` between blanks is longer than kLongestPlainWord.
bool HasOverlongWord(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end - start > kLongestPlainWord) return true;
    start = end + 1;
  }
  return false;
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    words.emplace_back(text.substr(start, blank - start));
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

}  // namespace

std::vector<std::string> EncodedWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size() || words.empty()) {
    std::size_t end = start;
    while (end < text.size()) {
      std::size_t len = sys::Utf8SequenceLength(text, end);
      if (len == 0) len = 1;
      if (end + len - start > kBytesPerWord) break;
      end += len;
    }
    words.push_back("=?utf-8?B?" + mime::EncodeBase64Text(text.substr(start, end - start)) + "?=");
    if (end == start) break;
    start = end;
  }
  return words;
}

std::vector<std::string> PhraseWords(std::string_view name) {
  const std::string text = OneLine(name);
  if (text.empty()) return {};
  if (!IsPrintableAscii(text) || text.find("=?") != std::string::npos || HasOverlongWord(text))
    return EncodedWords(text);
  bool atoms = true;
  for (char c : text) atoms = atoms && (c == ' ' || IsAtext(c));
  if (atoms && text.find("  ") == std::string::npos) return SplitAtBlanks(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return {quoted};
}

std::vector<std::string> AddressListWords(const notes::MailAddressList& list) {
  std::vector<std::string> words;
  for (const notes::MailAddress& entry : list) {
    if (!words.empty()) words.back() += ",";
    std::vector<std::string> phrase = PhraseWords(entry.DisplayName);
    const std::string address = OneLine(entry.Address);
    words.insert(words.end(), phrase.begin(), phrase.end());
    if (address.empty())
      words.push_back(":;");
    else
      words.push_back(phrase.empty() ? address : "<" + address + ">");
  }
  return words;
}

std::vector<std::string> UnstructuredWords(std::string_view text) {
  const std::string line = OneLine(text);
  if (line.empty()) return {};
  if (IsPrintableAscii(line) && line.find("=?") == std::string::npos && !HasOverlongWord(line))
    return SplitAtBlanks(line);
  return EncodedWords(line);
}

std::string FoldedValue(std::string_view name, const std::vector<std::string>& words) {
  std::string value;
  std::size_t column = name.size() + 2;
  bool first = true;
  for (const std::string& word : words) {
    if (first) {
      value = word;
      column += word.size();
      first = false;
    } else if (column + 1 + word.size() > kMaxLine) {
      value += "\r\n " + word;
      column = 1 + word.size();
    } else {
      value += " " + word;
      column += 1 + word.size();
    }
  }
  return value;
}

std::string ParameterText(std::string_view name, std::string_view value) {
  const std::string text = OneLine(value);
  // A value that looks like an encoded word is not quoted either: readers
  // decode encoded words even inside quotes, and would show another name.
  if (IsPrintableAscii(text) && text.find_first_of("\"\\") == std::string::npos &&
      text.find("=?") == std::string::npos)
    return std::string(name) + "=\"" + text + "\"";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = std::string(name) + "*=utf-8''";
  for (char c : text) {
    if (IsAttributeChar(c)) {
      out.push_back(c);
    } else {
      const unsigned char byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

}  // namespace mail
