/*
 * Implements the shared text helpers; EscapeLineFeeds is ReplaceAll on "\n", and WidenAnsi hands
 * the string's bytes to the code page's UTF-8 conversion.
 */
#include "pim/text_p.h"

namespace pim::detail {

std::string WidenAnsi(const LNString& text, const sys::CodePage& ansi) {
  return ansi.ToUtf8(text.str());
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would match everywhere without advancing, so the text comes back unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    size_t hit = text.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(text, start, hit - start);
    out += to;
    // Searching resumes after the match, so replacement text is never scanned again.
    start = hit + from.size();
  }
  out.append(text, start, std::string_view::npos);
  return out;
}

std::string JoinedWithBlanks(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

std::string EscapeLineFeeds(std::string_view text) { return ReplaceAll(text, "\n", "\\n"); }

}  // namespace pim::detail
