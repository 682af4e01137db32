#include "mail/header_values.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// Letters, digits and the characters of `extra`.
constexpr std::array<bool, 256> AlnumAnd(std::string_view extra) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           extra.find(static_cast<char>(c)) != std::string_view::npos;
  return t;
}

// RFC 5322 atext.
constexpr std::array<bool, 256> kAtext = AlnumAnd("!#$%&'*+-/=?^_`{|}~");
bool IsAtext(char c) { return kAtext[static_cast<unsigned char>(c)]; }

// RFC 2231 attribute-char: what an extended value keeps as it is.
constexpr std::array<bool, 256> kAttributeChar = AlnumAnd("!#$&+-.^_`|~");
bool IsAttributeChar(char c) { return kAttributeChar[static_cast<unsigned char>(c)]; }

bool IsPrintableAscii(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Line breaks and tabs become blanks, so a header text never starts a new
// field; leading and trailing blanks go. A text without line breaks and
// tabs is returned as a view of itself, any other is made in `scratch`.
std::string_view OneLine(std::string_view text, std::string& scratch) {
  std::string_view line = text;
  bool clean = true;
  for (const char c : text) clean = clean && c != '\r' && c != '\n' && c != '\t';
  if (!clean) {
    scratch.clear();
    scratch.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // one blank for CR LF
      scratch.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
    }
    line = scratch;
  }
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string OneLine(std::string_view text) {
  std::string scratch;
  return std::string(OneLine(text, scratch));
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

// Takes the words of a header value one at a time; Extend adds to the
// word taken last (an address list's ",").
class WordSink {
 public:
  virtual ~WordSink() = default;
  virtual void Word(std::string_view word) = 0;
  virtual void Extend(std::string_view more) = 0;
};

// The words as strings, for the word lists.
class WordList final : public WordSink {
 public:
  void Word(std::string_view word) override { words.emplace_back(word); }
  void Extend(std::string_view more) override { words.back() += more; }
  std::vector<std::string> words;
};

// The words joined and folded into one value as FoldedValue does, without
// a string per word: each word goes straight into the value, and the blank
// or fold in front of it is put in once the word is whole.
class FoldedWords final : public WordSink {
 public:
  explicit FoldedWords(std::string_view name) : column_(name.size() + 2) {}
  void Word(std::string_view word) override {
    Place();
    start_ = value.size();
    open_ = true;
    value += word;
  }
  void Extend(std::string_view more) override { value += more; }
  std::string Finish() {
    Place();
    return std::move(value);
  }
  std::string value;

 private:
  // The blank or fold in front of the open word.
  void Place() {
    if (!open_) return;
    open_ = false;
    const std::size_t size = value.size() - start_;
    if (start_ == 0) {
      column_ += size;
    } else if (column_ + 1 + size > kMaxLine) {
      value.insert(start_, "\r\n ");
      column_ = 1 + size;
    } else {
      value.insert(start_, " ");
      column_ += 1 + size;
    }
  }
  std::size_t column_;
  std::size_t start_ = 0;
  bool open_ = false;
};

void SplitAtBlanks(std::string_view text, WordSink& sink) {
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    sink.Word(text.substr(start, blank - start));
    if (blank == std::string_view::npos) return;
    start = blank + 1;
  }
}

void PutEncodedWords(std::string_view text, WordSink& sink) {
  std::string word;
  std::size_t start = 0;
  bool any = false;
  while (start < text.size() || !any) {
    std::size_t end = start;
    while (end < text.size()) {
      std::size_t len = sys::Utf8SequenceLength(text, end);
      if (len == 0) len = 1;
      if (end + len - start > kBytesPerWord) break;
      end += len;
    }
    // "=?utf-8?B?", the base64 of the piece and "?=", encoded in place.
    constexpr std::string_view kOpen = "=?utf-8?B?";
    const std::size_t encoded = mime::CMimeCodeBase64::EncodedSize(end - start);
    word.resize(kOpen.size() + encoded + 2);
    std::memcpy(word.data(), kOpen.data(), kOpen.size());
    mime::CMimeCodeBase64::EncodeBlock(
        reinterpret_cast<const unsigned char*>(text.data() + start), end - start,
        reinterpret_cast<unsigned char*>(word.data() + kOpen.size()));
    std::memcpy(word.data() + kOpen.size() + encoded, "?=", 2);
    sink.Word(word);
    any = true;
    if (end == start) break;
    start = end;
  }
}

void PutPhrase(std::string_view name, WordSink& sink) {
  std::string scratch;
  const std::string_view text = OneLine(name, scratch);
  if (text.empty()) return;
  if (!IsPrintableAscii(text) || text.find("=?") != std::string_view::npos || HasOverlongWord(text))
    return PutEncodedWords(text, sink);
  bool atoms = true;
  for (char c : text) atoms = atoms && (c == ' ' || IsAtext(c));
  if (atoms && text.find("  ") == std::string_view::npos) return SplitAtBlanks(text, sink);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  sink.Word(quoted);
}

void PutAddressList(const notes::MailAddressList& list, WordSink& sink) {
  bool first = true;
  std::string scratch;
  for (const notes::MailAddress& entry : list) {
    if (!first) sink.Extend(",");
    first = false;
    // Whether the entry's name gave any words.
    struct Counting final : WordSink {
      explicit Counting(WordSink& out) : out(out) {}
      void Word(std::string_view word) override {
        out.Word(word);
        any = true;
      }
      void Extend(std::string_view more) override { out.Extend(more); }
      WordSink& out;
      bool any = false;
    } phrase(sink);
    PutPhrase(entry.DisplayName, phrase);
    const std::string_view address = OneLine(entry.Address, scratch);
    if (address.empty()) {
      sink.Word(":;");
    } else if (!phrase.any) {
      sink.Word(address);
    } else {
      sink.Word("<");
      sink.Extend(address);
      sink.Extend(">");
    }
  }
}

void PutUnstructured(std::string_view text, WordSink& sink) {
  std::string scratch;
  const std::string_view line = OneLine(text, scratch);
  if (line.empty()) return;
  if (IsPrintableAscii(line) && line.find("=?") == std::string_view::npos && !HasOverlongWord(line))
    return SplitAtBlanks(line, sink);
  PutEncodedWords(line, sink);
}

// The words `put` makes of `input`, as strings or as one folded value.
template <class Input>
std::vector<std::string> WordsOf(void (*put)(Input, WordSink&), Input input) {
  WordList list;
  put(input, list);
  return std::move(list.words);
}

template <class Input>
std::string FoldedOf(std::string_view name, void (*put)(Input, WordSink&), Input input) {
  FoldedWords folded(name);
  put(input, folded);
  return folded.Finish();
}

}  // namespace

std::vector<std::string> EncodedWords(std::string_view text) {
  return WordsOf(PutEncodedWords, text);
}

std::vector<std::string> PhraseWords(std::string_view name) { return WordsOf(PutPhrase, name); }

std::vector<std::string> AddressListWords(const notes::MailAddressList& list) {
  return WordsOf<const notes::MailAddressList&>(PutAddressList, list);
}

std::vector<std::string> UnstructuredWords(std::string_view text) {
  return WordsOf(PutUnstructured, text);
}

std::string FoldedValue(std::string_view name, const std::vector<std::string>& words) {
  FoldedWords folded(name);
  for (const std::string& word : words) folded.Word(word);
  return folded.Finish();
}

std::string FoldedAddressList(std::string_view name, const notes::MailAddressList& list) {
  return FoldedOf<const notes::MailAddressList&>(name, PutAddressList, list);
}

std::string FoldedUnstructured(std::string_view name, std::string_view text) {
  return FoldedOf(name, PutUnstructured, text);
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
