/*
 * Escaping, quoting, folding and splitting helpers for content lines, plus the ContentLines writer
 * that picks among them by its LineFormat. Put appends finished lines to the shared output string;
 * Text, Local and Parameter only return encoded values for a caller to build lines from.
 */
#include "pim/content_lines_p.h"

#include "pim/text_p.h"
#include "sys/utf16.h"

namespace pim::detail {

namespace {
constexpr std::size_t kMaxOctets = 75;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\r':
        // CR LF counts as one line end: the LF is skipped, so "a", CR, LF, "b" gives a\nb with one
        // escape, not two.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) break;
        out.push_back(c);
    }
  }
  return out;
}

std::string ParameterValue(std::string_view text) {
  std::string value;
  bool quote = false;
  for (char c : text) {
    // Double quotes are dropped, since a quoted parameter value cannot hold one.
    if (c == '"' || (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) continue;
    if (c == ':' || c == ';' || c == ',') quote = true;
    value.push_back(c);
  }
  return quote ? "\"" + value + "\"" : value;
}

void AppendFolded(std::string& out, std::string_view line) {
  std::size_t start = 0;
  std::size_t room = kMaxOctets;
  while (line.size() - start > room) {
    std::size_t end = start;
    while (end < line.size()) {
      std::size_t len = sys::Utf8SequenceLength(line, end);
      // A length of 0 is taken as one octet, so the scan always advances.
      if (len == 0) len = 1;
      if (end + len - start > room) break;
      end += len;
    }
    out.append(line, start, end - start);
    out += "\r\n ";
    start = end;
    room = kMaxOctets - 1;
  }
  out.append(line, start, std::string_view::npos);
  out += "\r\n";
}

std::vector<std::string> ListItems(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The <= takes the piece after the last ";" too; "a; ;b;" gives "a" and "b", with only spaces
  // trimmed.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    const std::size_t first = item.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      item = item.substr(first, item.find_last_not_of(' ') - first + 1);
      items.emplace_back(item);
    }
    start = end + 1;
  }
  return items;
}

void ContentLines::Put(std::string_view line) {
  if (format_.FoldAndEscape) {
    AppendFolded(out_, line);
    return;
  }
  out_ += line;
  out_ += "\r\n";
}

std::string ContentLines::Text(std::string_view value) const {
  return format_.FoldAndEscape ? EscapeText(value) : EscapeLineFeeds(value);
}

std::string ContentLines::Local(std::string_view value) const {
  // Escaping happens before the conversion, so the converted text keeps its escapes.
  return format_.LocalCodePage && ansi_ ? ansi_->FromUtf8(Text(value)) : Text(value);
}

std::string ContentLines::Parameter(std::string_view value) const {
  if (!format_.QuoteParameters) return ParameterValue(value);
  return "\"" + Local(value) + "\"";
}

}  // namespace pim::detail
