#include "mail/standard_message.h"

#include <algorithm>

#include "sys/utf16.h"

namespace mail {
namespace {

constexpr std::size_t kMaxLineOctets = 998;

// A line MBOX readers would take for a separator or quote once more:
// "From " after any number of ">". Quoted-printable writes its "F" as
// "=46", so the line needs no quoting and reads back as it was.
bool StartsLikeSeparator(std::string_view line) {
  const std::size_t from = line.find_first_not_of('>');
  return from != std::string_view::npos && line.compare(from, 5, "From ") == 0;
}

}  // namespace

std::string WithCrLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  // Copies the runs between line ends whole. The next CR and the next LF
  // are each looked for again only once passed.
  std::size_t next_cr = text.find('\r'), next_lf = text.find('\n');
  std::size_t i = 0;
  while (i < text.size()) {
    if (next_cr < i) next_cr = text.find('\r', i);
    if (next_lf < i) next_lf = text.find('\n', i);
    const std::size_t end = std::min({next_cr, next_lf, text.size()});
    out.append(text.data() + i, end - i);
    if (end == text.size()) break;
    out += "\r\n";
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

std::string_view WithCrLfLineEnds(std::string_view text, std::string& scratch) {
  // Every LF after a CR and every CR before an LF: nothing to change.
  bool crlf = true;
  for (std::size_t i = text.find('\n'); crlf && i != std::string_view::npos;
       i = text.find('\n', i + 1))
    crlf = i != 0 && text[i - 1] == '\r';
  for (std::size_t i = text.find('\r'); crlf && i != std::string_view::npos;
       i = text.find('\r', i + 1))
    crlf = i + 1 < text.size() && text[i + 1] == '\n';
  if (crlf) return text;
  scratch = WithCrLfLineEnds(text);
  return scratch;
}

std::string_view BodyTransferEncoding(std::string_view text) {
  bool ascii = true;
  for (std::size_t line_start = 0;;) {
    const std::size_t end = std::min(text.find('\n', line_start), text.size());
    const std::string_view line = text.substr(line_start, end - line_start);
    if (line.size() > kMaxLineOctets + 1 || StartsLikeSeparator(line)) return "quoted-printable";
    ascii = ascii && sys::IsAscii(line);
    if (end == text.size()) break;
    line_start = end + 1;
  }
  return ascii ? "7bit" : "8bit";
}

}  // namespace mail
