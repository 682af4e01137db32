// Rich text exported raw (RichTextOption RAW: `rawitemdata type='1'`), read
// into the store's rich-text model as paragraphs of plain text, so that a
// body kept this way shows its words.
//
// The value is a run of records: a signature byte, then a length byte;
// 0xFF there means a 16-bit length follows, 0x00 a 32-bit length, and any
// other value is the record's length. Lengths include this header; a record
// of odd length is followed by one padding byte. Read: 0x85 a run of text
// (after its header 4 bytes of font, then the text in LMBCS, where a zero
// byte is a line break), 0x81 a new paragraph; 0x82 and 0x83 (paragraph
// layout) carry no text. Any other record (tables, pictures, links ...) is
// left out and counted.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "dxl/lmbcs_text.h"
#include "ln/ln_rich_text.h"

namespace dxl {

constexpr uint16_t kItemTypeCompositeData = 1;

class RawRichText {
 public:
  // Reads the records of one item; a rich text split over several items of
  // one name is fed item after item. False when the records are not
  // well-formed (a length that runs past the value, or shorter than its
  // header): nothing of this item is taken then.
  bool Feed(std::string_view value);

  // The paragraphs read, a trailing empty one dropped.
  std::vector<LNRTElement> Finish();

  // Records left out (neither text nor paragraph layout).
  size_t SkippedRecords() const { return skipped_; }

 private:
  void StartParagraph();
  void AppendText(std::string_view lmbcs);

  std::vector<LNRTElement> blocks_;
  LNRTElement paragraph_;
  bool open_ = false;
  size_t skipped_ = 0;
  LmbcsText lmbcs_;
};

}  // namespace dxl
