// Decoding base64 that arrives in pieces of any size (character data of a
// streamed XML element). Line breaks and blanks between characters are
// skipped; anything else that is not base64 is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dxl {

class Base64Stream {
 public:
  // Decodes `text`, appending the bytes to `out`. Returns false at a
  // character that is not base64 or text after the end padding; `out` then
  // holds the groups before it and the import is to fail.
  bool Decode(std::string_view text, std::string& out);
  // Whether the input so far ended on a whole group (padding included).
  bool Complete() const { return count_ == 0; }
  void Reset() { *this = Base64Stream(); }

 private:
  uint32_t bits_ = 0;
  int count_ = 0;     // characters of the current group
  int padding_ = 0;   // "=" seen in the current group
  bool ended_ = false;
};

}  // namespace dxl
