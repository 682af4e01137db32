// Header-field coding: the value is cut into words at white space and
// specials (quoted strings, comments and angle-bracket addresses stay whole),
// non-ASCII words become encoded words, and lines are folded.
#include "mime/field_code.h"

#include <algorithm>
#include <cstring>

#include "mime/byte_sink_p.h"
#include "mime/mime_char.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_encoded_word.h"
#include "mime/mime_environment.h"

namespace mime {

namespace {

constexpr int kWholeValue = 255;
constexpr int kFoldColumn = 75;

// One word of a field value: [begin, end), the count of bytes of 128 and
// above, and whether a delimiter follows at `end`.
struct Word {
  std::size_t begin, end;
  std::size_t non_ascii;
  bool has_delimiter;
};

// The word starting at `pos` under delimiter state `state` (0: white space
// and specials end it; a character: only that one ends it; 255: nothing
// does). Updates the state for the next word.
Word FindWord(const unsigned char* in, std::size_t n, std::size_t pos, int& state) {
  Word w{pos, pos, 0, false};
  std::size_t i = pos;
  for (; i < n; ++i) {
    const unsigned char c = in[i];
    if (IsMimeNonAscii(c)) {
      ++w.non_ascii;
      continue;
    }
    if (state == kWholeValue) continue;
    if (state != 0) {
      if (c == state) {
        state = 0;
        break;
      }
      continue;
    }
    if (IsMimeSpace(c) || IsMimeSpecial(c)) {
      if (c == '"')
        state = '"';
      else if (c == '(')
        state = ')';
      else if (c == '<')
        state = '>';
      break;
    }
  }
  w.end = i;
  w.has_delimiter = i < n;
  return w;
}

char SelectEncoding(std::size_t len, std::size_t non_ascii) {
  const std::size_t b = CMimeCodeBase64::EncodedSize(len);
  return (b < len + 2 * non_ascii && len < 5 * non_ascii) ? 'B' : 'Q';
}

// Copies bytes with a column count and folds long lines in front of the last
// white space written after a line's first column. Holds back the bytes from
// that white space on, which a fold may still move (at most one line).
class FoldingSink final : public detail::ByteSink {
 public:
  FoldingSink(detail::ByteSink& out, bool folding) : out_(out), folding_(folding) {}
  using ByteSink::Put;

  void Put(const unsigned char* data, std::size_t size) override {
    if (!folding_) {
      out_.Put(data, size);
      return;
    }
    for (std::size_t i = 0; i < size; ++i) PutFolded(data[i]);
  }
  bool Full() const override { return out_.Full(); }

  // A line break of the field itself (after a separator): CRLF and a tab.
  void LineBreak() {
    Flush();
    out_.Put("\r\n\t", 3);
    column_ = 1;
  }

  void Flush() {
    out_.Put(held_, held_len_);
    held_len_ = 0;
    have_space_ = false;
  }

 private:
  void PutFolded(unsigned char c) {
    if (c == '\r' || c == '\n') {
      Flush();
      out_.Put(c);
      column_ = 0;
      return;
    }
    if (column_ > kFoldColumn && have_space_) {
      out_.Put("\r\n\t", 3);
      column_ = 1 + static_cast<int>(held_len_);
      Flush();
    }
    if (IsMimeSpace(c) && column_ > 0) {
      Flush();
      held_[held_len_++] = c;
      have_space_ = true;
    } else if (have_space_ && held_len_ < sizeof held_) {
      held_[held_len_++] = c;
    } else if (have_space_) {
      Flush();  // never reached: a fold comes first (see held_)
      out_.Put(c);
    } else {
      out_.Put(c);
    }
    ++column_;
  }

  detail::ByteSink& out_;
  bool folding_;
  int column_ = 0;
  // From the remembered white space on; a fold happens before the line
  // passes 76 columns once a white space is held, so 80 bytes suffice.
  unsigned char held_[96];
  std::size_t held_len_ = 0;
  bool have_space_ = false;
};

}  // namespace

bool CFieldCodeBase::IsSeparator(unsigned char) const { return false; }

int CFieldCodeBase::GetInitialDelimiter() const { return 0; }

int CFieldCodeText::GetInitialDelimiter() const { return kWholeValue; }

bool CFieldCodeAddress::IsSeparator(unsigned char c) const { return c == ',' || c == ':'; }

bool CFieldCodeParameter::IsSeparator(unsigned char c) const { return c == ';'; }

std::string CFieldCodeBase::EffectiveCharset() const {
  return charset_.empty() ? MimeEnvironment::Get().DefaultCharset : charset_;
}

std::size_t CFieldCodeBase::GetEncodeLength() const {
  const std::string charset = EffectiveCharset();
  const bool folding = MimeEnvironment::Get().AutoFolding;
  if (charset.empty() && !folding) return CMimeCodeBase::GetEncodeLength();

  std::size_t sum = 0;
  int state = GetInitialDelimiter();
  std::size_t pos = 0;
  for (;;) {
    const Word w = FindWord(input_, input_length_, pos, state);
    const std::size_t len = w.end - w.begin;
    if (w.non_ascii != 0 && !charset.empty()) {
      CMimeEncodedWord word;
      word.SetEncoding(SelectEncoding(len, w.non_ascii), charset);
      word.SetInput(input_ + w.begin, len, true);
      sum += word.GetEncodeLength();
    } else {
      sum += len;
    }
    if (!w.has_delimiter) break;
    sum += 1;
    if (IsSeparator(input_[w.end])) sum += 3;
    pos = w.end + 1;
    if (pos >= input_length_) break;
  }
  // A fold needs a line past 75 columns, and two folds in a row need at
  // least 75 characters of text between them, so there are at most two
  // folds (6 bytes) for every 75 characters.
  if (folding) sum += sum / 75 * 6;
  return sum;
}

std::size_t CFieldCodeBase::Encode(unsigned char* out, std::size_t capacity) const {
  const std::string charset = EffectiveCharset();
  const bool folding = MimeEnvironment::Get().AutoFolding;
  if (charset.empty() && !folding) return CMimeCodeBase::Encode(out, capacity);

  detail::BufferSink buffer(out, capacity);
  FoldingSink sink(buffer, folding);
  int state = GetInitialDelimiter();
  std::size_t pos = 0;
  while (!sink.Full()) {
    const Word w = FindWord(input_, input_length_, pos, state);
    const std::size_t len = w.end - w.begin;
    if (w.non_ascii != 0 && !charset.empty()) {
      CMimeEncodedWord word;
      word.SetEncoding(SelectEncoding(len, w.non_ascii), charset);
      word.SetInput(input_ + w.begin, len, true);
      word.EncodeTo(sink);
    } else {
      sink.Put(input_ + w.begin, len);
    }
    if (!w.has_delimiter) break;
    const unsigned char delimiter = input_[w.end];
    sink.Put(delimiter);
    pos = w.end + 1;
    if (pos >= input_length_) break;
    if (IsSeparator(delimiter)) {
      std::size_t next = pos;
      while (next < input_length_ && IsMimeSpace(input_[next])) ++next;
      if (next < input_length_) {
        sink.LineBreak();
        pos = next;
      }
    }
  }
  sink.Flush();
  return buffer.Written();
}

std::size_t CFieldCodeBase::Decode(unsigned char* out, std::size_t capacity) {
  CMimeEncodedWord word;
  word.SetInput(input_, input_length_, false);
  std::size_t n = word.Decode(out, capacity);
  charset_ = word.GetCharset();
  if (!MimeEnvironment::Get().AutoFolding) return n;
  // Unfold in place (the text only gets shorter).
  std::size_t w = 0;
  std::size_t i = 0;
  while (i < n) {
    if (out[i] == '\r' && i + 1 < n && out[i + 1] == '\n') {
      i += 2;
      while (i < n && IsMimeSpace(out[i])) ++i;
      out[w++] = ' ';
    } else {
      out[w++] = out[i++];
    }
  }
  return w;
}

}  // namespace mime
