// CToken: the splitter that the address conversions walk Notes and Internet
// name lists with. Its enumeration is deliberately not a plain split: a text
// without any delimiter yields no pieces at all, and the conversions rely on
// that to handle a single name in their own branch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace notes {

class CToken {
 public:
  explicit CToken(std::string_view text) : text_(text), remaining_(text) {}

  // The delimiter is a blank until set.
  void SetDelimiter(std::string_view delimiter) { delimiter_ = delimiter; }

  // True while the remaining text holds the delimiter or the last piece is
  // still pending.
  bool MoreTokens() const;

  // The next piece: the text before the first delimiter, or, once the rest
  // holds no delimiter any more, the whole rest. Empty when there is none.
  std::string NextToken();

  // The text the token was made from.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string remaining_;
  std::string delimiter_ = " ";
  bool last_pending_ = false;
};

// Every piece CToken yields for `text` split at `delimiter`:
// "a;b;c" gives a, b, c; "a;" gives a and ""; "a" and "" give nothing.
std::vector<std::string> TokenPieces(std::string_view text, std::string_view delimiter);

}  // namespace notes
