// Counting the attributes of each start tag in the raw bytes of an XML file,
// before the parser sees them. libxml2 compares every attribute of a tag
// with every earlier one (its duplicate check), so one tag with a huge
// number of attributes costs time with the square of their count; the
// count is therefore refused here, in one pass over the bytes, before that
// work starts.
//
// The scan knows just enough XML to tell start tags from text, end tags,
// comments, CDATA sections, processing instructions and the DOCTYPE, and
// attribute values (quoted) from the rest of a tag: an attribute is an "="
// outside quotes. UTF-16 input (by its byte-order mark or its first "<")
// is read in 16-bit units; anything else byte by byte (UTF-8 and the
// single-byte encodings keep ASCII as it is).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dxl {

class AttributeLimit {
 public:
  explicit AttributeLimit(int max) : max_(max) {}

  // A start tag with more than the allowed attributes: its line (from 1)
  // and name.
  struct Excess {
    long Line = 0;
    std::string Element;
  };

  // Scans the next piece of the file.
  std::optional<Excess> Scan(const char* bytes, size_t n);

 private:
  enum class State {
    kText,
    kOpen,
    kBang,
    kMarked,
    kInstruction,
    kDeclaration,
    kEndTag,
    kName,
    kTag,
    kQuoted
  };
  enum class Width { kUnknown, kOne, kUtf16LittleEndian, kUtf16BigEndian };

  void DetectWidth(const char* bytes, size_t n);
  std::optional<Excess> ScanNarrow(const char* bytes, size_t n);

  int max_;
  Width width_ = Width::kUnknown;
  std::string narrowed_;  // UTF-16 units as one byte each (ASCII kept)
  int first_byte_ = -1;   // a file's first byte, while the width is not known
  int odd_byte_ = -1;     // the first byte of a unit cut by a piece's end
  State state_ = State::kText;
  State quoted_from_ = State::kTag;  // where a quoted text returns to
  char quote_ = 0;
  long line_ = 1;
  long tag_line_ = 1;
  int count_ = 0;     // attributes of the open start tag
  std::string name_;  // its name (the first bytes of it)
  std::string bang_;  // what follows "<!" until it is told apart
  char closer_ = 0;   // '-' in a comment, ']' in a CDATA section
  int matched_ = 0;   // how much of a closing "-->", "]]>" or "?>" was seen
  int brackets_ = 0;  // open "[" of a DOCTYPE
};

}  // namespace dxl
