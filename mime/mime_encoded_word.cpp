// Encoded words (RFC 2047 sections 4 and 5): encoding in 'B' and 'Q' form,
// and decoding of a whole header value.
#include "mime/mime_encoded_word.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mime/byte_sink_p.h"
#include "mime/mime_char.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_code_qp.h"

namespace mime {

namespace {

bool IsB(char letter) { return letter == 'B' || letter == 'b'; }
bool IsQ(char letter) { return letter == 'Q' || letter == 'q'; }

// Bytes that a 'Q' word carries as they are.
constexpr bool IsQLiteral(unsigned char c) {
  return c >= '!' && c <= '~' && c != '=' && c != '?' && c != '_';
}

// Each byte's form in a 'Q' word (the byte itself, or "=XX"), padded to 4,
// with its width in the last position.
constexpr std::array<std::array<char, 4>, 256> MakeQForms() {
  std::array<std::array<char, 4>, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (IsQLiteral(static_cast<unsigned char>(c)))
      t[c] = {static_cast<char>(c), 0, 0, 1};
    else
      t[c] = {'=', kMimeHexDigits[c >> 4], kMimeHexDigits[c & 15], 3};
  }
  return t;
}
constexpr std::array<std::array<char, 4>, 256> kQForms = MakeQForms();

}  // namespace

std::size_t CMimeEncodedWord::BytesPerBWord(std::size_t k) {
  const long long per_word = (68 - static_cast<long long>(k)) / 4 * 3;
  return per_word >= 3 ? static_cast<std::size_t>(per_word) : 3;
}

std::size_t CMimeEncodedWord::EstimateDivisor(std::size_t k) { return k < 63 ? 64 - k : 1; }

std::size_t CMimeEncodedWord::GetEncodeLength() const {
  if (charset_.empty()) return CMimeCodeBase::GetEncodeLength();
  std::size_t b;
  if (IsB(letter_)) {
    b = CMimeCodeBase64::EncodedSize(input_length_);
  } else {
    CMimeCodeQP qp;
    qp.SetMode(CMimeCodeQP::kHeaderWords);
    qp.SetInput(input_, input_length_, true);
    b = qp.GetEncodeLength();
  }
  const std::size_t k = charset_.size();
  return b + (k + 11) * (b / EstimateDivisor(k) + 1);
}

void CMimeEncodedWord::EncodeTo(detail::ByteSink& sink) const {
  if (charset_.empty()) {
    sink.Put(input_, input_length_);
    return;
  }
  const std::size_t k = charset_.size();
  if (IsB(letter_)) {
    const std::size_t per_word = BytesPerBWord(k);
    unsigned char chunk[128];
    std::size_t i = 0;
    for (;;) {
      sink.Put("=?", 2);
      sink.Put(charset_.data(), k);
      sink.Put("?B?", 3);
      const std::size_t take = std::min(per_word, input_length_ - i);
      // per_word is below 51 for every charset of 1 character or more; a
      // longer piece (empty charset never gets here) still goes in slices.
      for (std::size_t done = 0; done < take;) {
        const std::size_t slice = std::min<std::size_t>(take - done, 96);
        sink.Put(chunk, CMimeCodeBase64::EncodeBlock(input_ + i + done, slice, chunk));
        done += slice;
      }
      sink.Put("?=", 2);
      i += take;
      if (i >= input_length_ || sink.Full()) break;
      sink.Put(' ');
    }
    return;
  }
  // 'Q' (any letter other than 'B' is taken as 'Q'). Each word is put
  // together in a small buffer and handed on whole.
  const long long limit = 68 - static_cast<long long>(k);
  sink.Put("=?", 2);
  sink.Put(charset_.data(), k);
  sink.Put("?Q?", 3);
  unsigned char word[256];
  std::size_t used = 0;
  long long word_len = 0;
  for (std::size_t i = 0; i < input_length_; ++i) {
    const std::array<char, 4>& form = kQForms[input_[i]];
    const int width = form[3];
    if (word_len > 0 && word_len + width > limit) {
      sink.Put(word, used);
      used = 0;
      sink.Put("?= =?", 5);
      sink.Put(charset_.data(), k);
      sink.Put("?Q?", 3);
      word_len = 0;
      if (sink.Full()) return;
    } else if (used + 4 > sizeof word) {
      // Never reached (a word closes within 68 characters); it keeps the
      // buffer safe all the same.
      sink.Put(word, used);
      used = 0;
    }
    std::memcpy(word + used, form.data(), 4);  // the width byte is overwritten next
    used += static_cast<std::size_t>(width);
    word_len += width;
  }
  sink.Put(word, used);
  sink.Put("?=", 2);
}

std::size_t CMimeEncodedWord::Encode(unsigned char* out, std::size_t capacity) const {
  detail::BufferSink sink(out, capacity);
  EncodeTo(sink);
  return sink.Written();
}

namespace {

// A well-formed encoded word starting at `pos` ("=?" charset "?" letter
// "?" text ["?="]): the parts' positions.
struct WordSpan {
  std::size_t charset_begin, charset_end;
  char letter;
  std::size_t text_begin, text_end;
  std::size_t end;  // just after "?=" (or the input's end)
};

bool ParseWord(const unsigned char* in, std::size_t n, std::size_t pos, WordSpan& w) {
  if (pos + 1 >= n || in[pos] != '=' || in[pos + 1] != '?') return false;
  const void* q = std::memchr(in + pos + 2, '?', n - pos - 2);
  if (!q) return false;
  const std::size_t qpos = static_cast<std::size_t>(static_cast<const unsigned char*>(q) - in);
  if (qpos + 2 >= n || in[qpos + 2] != '?') return false;
  const char letter = static_cast<char>(in[qpos + 1]);
  if (!IsB(letter) && !IsQ(letter)) return false;
  w.charset_begin = pos + 2;
  w.charset_end = qpos;
  w.letter = letter;
  w.text_begin = qpos + 3;
  std::size_t e = w.text_begin;
  while (e + 1 < n && !(in[e] == '?' && in[e + 1] == '=')) ++e;
  if (e + 1 < n) {
    w.text_end = e;
    w.end = e + 2;
  } else {
    w.text_end = n;
    w.end = n;
  }
  return true;
}

// The next position at or after `from` where a well-formed word starts.
std::size_t NextWord(const unsigned char* in, std::size_t n, std::size_t from) {
  WordSpan w;
  for (std::size_t p = from; p + 1 < n; ++p) {
    if (in[p] == '=' && in[p + 1] == '?' && ParseWord(in, n, p, w)) return p;
  }
  return n;
}

}  // namespace

std::size_t CMimeEncodedWord::Decode(unsigned char* out, std::size_t capacity) {
  charset_.clear();
  bool have_charset = false;
  detail::BufferSink sink(out, capacity);
  const unsigned char* in = input_;
  const std::size_t n = input_length_;
  std::size_t pos = 0;
  bool after_word = false;
  while (pos < n && !sink.Full()) {
    WordSpan w;
    if (ParseWord(in, n, pos, w)) {
      if (!have_charset) {
        charset_.assign(reinterpret_cast<const char*>(in + w.charset_begin),
                        w.charset_end - w.charset_begin);
        letter_ = IsB(w.letter) ? 'B' : 'Q';
        have_charset = true;
      }
      const std::size_t text_len = w.text_end - w.text_begin;
      std::size_t k;
      if (IsB(w.letter)) {
        CMimeCodeBase64 base64;
        base64.SetInput(in + w.text_begin, text_len, false);
        k = base64.Decode(sink.Cursor(), sink.Room());
      } else {
        // In a 'Q' word "_" stands for a blank (RFC 2047 section 4.2).
        std::string text(reinterpret_cast<const char*>(in + w.text_begin), text_len);
        std::replace(text.begin(), text.end(), '_', ' ');
        CMimeCodeQP qp;
        qp.SetInput(text, false);
        k = qp.Decode(sink.Cursor(), sink.Room());
      }
      sink.Advance(k);
      pos = w.end;
      after_word = true;
      continue;
    }
    // Plain text up to the next encoded word.
    const std::size_t next = NextWord(in, n, pos + 1);
    bool skip = false;
    if (after_word && next < n) {
      skip = true;
      for (std::size_t p = pos; p < next; ++p) {
        if (!IsMimeSpace(in[p])) {
          skip = false;
          break;
        }
      }
    }
    if (!skip) sink.Put(in + pos, next - pos);
    pos = next;
    after_word = false;
  }
  return sink.Written();
}

}  // namespace mime
