/*
 * Reads raw rich-text items record by record: RecordAt splits off one record, Feed checks a whole
 * item before letting its text and paragraph records reach AppendText and StartParagraph, and
 * Finish hands over the paragraphs gathered from all items fed. The open paragraph stays in
 * paragraph_ between items, so the text of one rich text split over several items continues where
 * the last item stopped.
 */
#include "dxl/raw_rich_text.h"

#include <optional>

#include "dxl/little_endian.h"

namespace dxl {
namespace {

constexpr unsigned char kSignatureText = 0x85;
constexpr unsigned char kSignatureParagraph = 0x81;
constexpr unsigned char kSignatureParagraphDefinition = 0x82;
constexpr unsigned char kSignatureParagraphReference = 0x83;
constexpr size_t kFontSize = 4;

struct Record {
  unsigned char Signature = 0;
  std::string_view Data;  // after the record's header
  size_t Next = 0;        // where the next record starts
};

// The record at `at`, or nothing when its length does not fit.
std::optional<Record> RecordAt(std::string_view value, size_t at) {
  // The caller keeps at below the size, so this subtraction does not wrap; fewer than two bytes
  // cannot hold a signature and a length.
  if (value.size() - at < 2) return std::nullopt;
  Record record;
  record.Signature = static_cast<unsigned char>(value[at]);
  const unsigned char length_byte = static_cast<unsigned char>(value[at + 1]);
  size_t header = 2, length = length_byte;
  if (length_byte == 0xFF) {
    header = 4;
    if (value.size() - at < header) return std::nullopt;
    length = ReadU16(value, at + 2);
  } else if (length_byte == 0x00) {
    header = 6;
    if (value.size() - at < header) return std::nullopt;
    length = ReadU32(value, at + 2);
  }
  // A length shorter than its own header, or one that runs past the value, makes the whole item
  // unreadable.
  if (length < header || length > value.size() - at) return std::nullopt;
  record.Data = value.substr(at + header, length - header);
  // Odd lengths skip one padding byte: a record of length 11 at 0 puts the next one at 12, while
  // one of length 10 at 0 puts it at 10.
  record.Next = at + length + (length % 2);
  return record;
}

}  // namespace

bool RawRichText::Feed(std::string_view value) {
  // The item is checked whole first, so that a damaged one adds nothing.
  std::vector<Record> records;
  for (size_t at = 0; at < value.size();) {
    std::optional<Record> record = RecordAt(value, at);
    if (!record) return false;
    // A text record must at least hold its 4 font bytes, which AppendText then skips.
    if (record->Signature == kSignatureText && record->Data.size() < kFontSize) return false;
    records.push_back(*record);
    at = record->Next;
  }
  for (const Record& record : records) {
    switch (record.Signature) {
      case kSignatureText:
        AppendText(record.Data.substr(kFontSize));
        break;
      case kSignatureParagraph:
        StartParagraph();
        break;
      case kSignatureParagraphDefinition:
      case kSignatureParagraphReference:
        break;
      default:
        // Counted only once the whole item has passed the check, so a rejected item adds nothing
        // to the count.
        ++skipped_;
        break;
    }
  }
  return true;
}

void RawRichText::StartParagraph() {
  // A paragraph record closes the one before even when it holds no text, so empty lines inside the
  // text stay; only Finish drops an empty last one.
  if (open_) blocks_.push_back(std::move(paragraph_));
  paragraph_ = LNRTElement();
  open_ = true;
}

void RawRichText::AppendText(std::string_view lmbcs) {
  if (!open_) StartParagraph();
  std::string text;
  // A zero byte is a line break inside the paragraph.
  for (size_t begin = 0;;) {
    const size_t zero = lmbcs.find('\0', begin);
    text +=
        lmbcs_.ToUtf8(lmbcs.substr(begin, zero == std::string_view::npos ? zero : zero - begin));
    if (zero == std::string_view::npos) break;
    text.push_back('\n');
    begin = zero + 1;
  }
  // A text record with no bytes after its font adds no element.
  if (text.empty()) return;
  LNRTElement run;
  run.Type = LNRTTYPE_STYLED_TEXT;
  run.Text = std::move(text);
  paragraph_.Children.push_back(std::move(run));
}

std::vector<LNRTElement> RawRichText::Finish() {
  if (open_ && !paragraph_.Children.empty()) blocks_.push_back(std::move(paragraph_));
  open_ = false;
  paragraph_ = LNRTElement();
  return std::move(blocks_);
}

}  // namespace dxl
