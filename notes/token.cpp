/*
 * Walks a text piece by piece. NextToken cuts at the delimiter until the rest holds none, then
 * marks the rest as the last pending piece, so MoreTokens is only true at the start when the text
 * holds the delimiter.
 */
#include "notes/token.h"

namespace notes {

bool CToken::MoreTokens() const {
  if (last_pending_) return true;
  return !delimiter_.empty() && remaining_.find(delimiter_) != std::string::npos;
}

std::string CToken::NextToken() {
  if (last_pending_) {
    last_pending_ = false;
    std::string last = std::move(remaining_);
    remaining_.clear();
    return last;
  }
  if (delimiter_.empty()) return {};
  size_t at = remaining_.find(delimiter_);
  if (at == std::string::npos) return {};
  std::string piece = remaining_.substr(0, at);
  remaining_.erase(0, at + delimiter_.size());
  // For "a;" the rest is "" here, so an empty last piece still comes out.
  if (remaining_.find(delimiter_) == std::string::npos) last_pending_ = true;
  return piece;
}

std::vector<std::string> TokenPieces(std::string_view text, std::string_view delimiter) {
  CToken token(text);
  token.SetDelimiter(delimiter);
  std::vector<std::string> pieces;
  while (token.MoreTokens()) pieces.push_back(token.NextToken());
  return pieces;
}

}  // namespace notes
