// The decoders of raw DXL item data, on any bytes: RFC 822 text items with
// their header text and dates, MIME part items put together into a message,
// and raw rich text. None may crash, read outside its input or give what
// the store cannot keep; what they give must hold together.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dxl/header_text.h"
#include "dxl/mime_part_item.h"
#include "dxl/mime_rebuild.h"
#include "dxl/raw_rich_text.h"
#include "dxl/rfc822_item.h"
#include "ln/nsf_format.h"
#include "mime/mime.h"

namespace {

// True when `part` is empty or lies wholly within `whole`'s buffer, judged by comparing pointers.
// An empty view passes wherever it points, since it reads nothing.
bool Inside(std::string_view part, const std::string& whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// A refused item is fine. An accepted item's four pieces must be views into `value`, and their
// sizes plus 14 must not exceed it. Its decoded header text may hold no CR or LF, and any date
// parsed from that text must be non-null and must encode.
void Rfc822(const std::string& value) {
  std::optional<dxl::Rfc822Item> item = dxl::ParseRfc822Item(value);
  if (!item) return;
  if (!Inside(item->Native, value) || !Inside(item->Name, value) ||
      !Inside(item->Delimiter, value) || !Inside(item->Body, value) ||
      14 + item->Native.size() + item->Name.size() + item->Delimiter.size() + item->Body.size() >
          value.size())
    std::abort();
  const std::string text = dxl::DecodeHeaderBody(item->Body);
  if (text.find('\r') != std::string::npos || text.find('\n') != std::string::npos) std::abort();
  if (std::optional<LNDatetime> date = dxl::ParseMailDate(text)) {
    if (date->IsNull()) std::abort();
    ln::format::EncodeTime(*date);
  }
}

// Builds the rebuild input from the fuzz bytes: 0 to 4 header lines, each ending in CRLF, then 1
// to 6 part values and one file name. The attachment lookup answers only that name, with a 10-byte
// file.
void MimeParts(FuzzedDataProvider& input) {
  dxl::MimeRebuildInput rebuild;
  std::vector<std::string> values;
  const size_t headers = input.ConsumeIntegralInRange<size_t>(0, 4);
  for (size_t i = 0; i < headers; ++i)
    rebuild.HeaderLines.push_back(input.ConsumeRandomLengthString(200) + "\r\n");
  const size_t parts = input.ConsumeIntegralInRange<size_t>(1, 6);
  for (size_t i = 0; i < parts; ++i) values.push_back(input.ConsumeRandomLengthString(600));
  const std::string file = input.ConsumeRandomLengthString(64);
  rebuild.Files = [&](std::string_view name) -> std::optional<dxl::MimeRebuildInput::AttachedFile> {
    if (name != file) return std::nullopt;
    return dxl::MimeRebuildInput::AttachedFile{10, [] { return std::string("file bytes"); }};
  };
  for (const std::string& value : values) {
    std::optional<dxl::MimePartItem> part = dxl::ParseMimePartItem(value);
    // The first part value that fails to parse ends this case without a rebuild.
    if (!part) return;
    if (!Inside(part->Boundary, value) || !Inside(part->Headers, value) ||
        !Inside(part->Content, value))
      std::abort();
    rebuild.Parts.push_back(*part);
  }
  // Exactly one of Message and Problem must be set. A message built from more than one part must
  // load with at least one part, unless some files were left attached.
  dxl::MimeRebuild result = dxl::RebuildMimeMessage(rebuild);
  if (result.Message.empty() == result.Problem.empty()) std::abort();
  if (!result.Message.empty()) {
    mime::CMimeBody message;
    message.Load(result.Message);
    if (rebuild.Parts.size() > 1 && message.GetPartCount() == 0 && result.FilesLeftAttached.empty())
      std::abort();
  }
}

// Feeds all remaining bytes to the raw rich-text decoder in chunks of up to 400. The blocks it
// gives must keep their count through an encode and decode, and each must be a paragraph.
void RichText(FuzzedDataProvider& input) {
  dxl::RawRichText rich;
  while (input.remaining_bytes() > 0) rich.Feed(input.ConsumeRandomLengthString(400));
  const std::vector<LNRTElement> blocks = rich.Finish();
  const std::vector<LNRTElement> again =
      ln::format::DecodeRichText(ln::format::EncodeRichText(blocks));
  if (again.size() != blocks.size()) std::abort();
  for (const LNRTElement& block : blocks)
    if (block.Type != LNRTTYPE_PARAGRAPH) std::abort();
}

}  // namespace

// The first consumed integer picks the decoder. 0 gives all remaining bytes to the RFC 822 parser,
// 1 drives the MIME part rebuild, and 2 drives the raw rich text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      Rfc822(input.ConsumeRemainingBytesAsString());
      break;
    case 1:
      MimeParts(input);
      break;
    default:
      RichText(input);
      break;
  }
  return 0;
}
