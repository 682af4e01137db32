// The rich-text renderer over any input. The first byte picks the way in:
//   0 (and anything not below): an element tree built from the bytes, any
//      element type anywhere, nested up to the depth stored rich text has;
//   1: the bytes as a stored rich-text value, decoded then rendered;
//   2: a store built around the bytes as a document's Body, rendered through
//      the database and note handles, as the mail reader does.
// Rendering never crashes, pictures are referred to by the HTML that comes
// with them, the omit mode carries none, and no link may run code.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ln/ln.h"
#include "ln/nsf_format.h"
#include "ln/store_builder.h"
#include "notes/rich_text_html.h"
#include "sys/temp_folder.h"

namespace {

// As deep as stored rich text may nest.
constexpr int kMaxDepth = 32;

// Builds one element from the fuzz bytes. Its type may be any listed type, including the raw
// values 0 and 99, and its alignment, style, colour and point size may take any value. Graphic
// data and link targets are filled only for their own types. Up to four children are added,
// stopping at kMaxDepth or when the bytes run out.
LNRTElement Element(FuzzedDataProvider& in, int depth) {
  static constexpr LNRTTYPE kTypes[] = {LNRTTYPE_PARAGRAPH,
                                        LNRTTYPE_STYLED_TEXT,
                                        LNRTTYPE_URL_LINK,
                                        LNRTTYPE_TABLE,
                                        LNRTTYPE_TABLE_ROW,
                                        LNRTTYPE_TABLE_CELL,
                                        LNRTTYPE_SECTION,
                                        LNRTTYPE_GRAPHIC,
                                        LNRTTYPE_ATTACHMENT,
                                        LNRTTYPE_HORIZONTAL_RULE,
                                        LNRTTYPE_DOCUMENT_LINK,
                                        0,
                                        99};
  static constexpr const char* kFormats[] = {"gif", "png", "jpeg", "", "bmp"};
  LNRTElement e;
  e.Type = in.PickValueInArray(kTypes);
  e.Align = in.ConsumeIntegral<uint8_t>();
  e.Text = in.ConsumeRandomLengthString(64);
  e.Style = in.ConsumeIntegral<uint32_t>();
  e.Color = in.ConsumeIntegral<int32_t>();
  e.PointSize = in.ConsumeIntegral<uint16_t>();
  if (in.ConsumeBool()) e.Font = in.ConsumeRandomLengthString(32);
  if (in.ConsumeBool()) e.Url = in.ConsumeRandomLengthString(64);
  if (e.Type == LNRTTYPE_GRAPHIC) {
    e.Format = in.PickValueInArray(kFormats);
    e.Data = in.ConsumeRandomLengthString(32);
  }
  if (e.Type == LNRTTYPE_DOCUMENT_LINK) {
    e.LinkedReplica = {in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>()};
    // Only the first file word and the second note word are set; the others keep their defaults.
    e.LinkedDocument.File[0] = in.ConsumeIntegral<uint32_t>();
    e.LinkedDocument.Note[1] = in.ConsumeIntegral<uint32_t>();
  }
  const int children = depth < kMaxDepth ? in.ConsumeIntegralInRange(0, 4) : 0;
  for (int i = 0; i < children && in.remaining_bytes() > 0; ++i)
    e.Children.push_back(Element(in, depth + 1));
  return e;
}

// Lowers ASCII letters only, so the checks below match "<SCRIPT" or "JavaScript:" in any case.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return text;
}

// Omit mode must give no images, and each image's content ID must appear in the HTML as "cid:"
// followed by that ID.
void Check(const notes::RichTextHtml& out, notes::HtmlImageMode mode) {
  if (mode == notes::HtmlImageMode::kOmit && !out.Images.empty()) std::abort();
  for (const notes::HtmlImage& image : out.Images)
    if (out.Html.find("cid:" + image.ContentId) == std::string::npos) std::abort();
  const std::string html = Lower(out.Html);
  if (html.find("<script") != std::string::npos ||
      html.find("href=\"javascript:") != std::string::npos ||
      html.find("href=\"vbscript:") != std::string::npos ||
      html.find("href=\"data:") != std::string::npos)
    std::abort();
}

// Each element list is rendered once per image mode, with the same 0x8FA argument that the store
// path uses.
void Render(const std::vector<LNRTElement>& blocks) {
  for (notes::HtmlImageMode mode : {notes::HtmlImageMode::kContentId, notes::HtmlImageMode::kOmit})
    Check(notes::RenderRichTextElementsAsHtml(blocks, 0x8FA, mode), mode);
}

// Base64 with the standard alphabet and no "=" padding. A 4-byte input gives 4 characters for its
// first three bytes and 2 for the last one, 6 in all.
std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v =
        (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (i + 1 < bytes.size()) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

// Writes a mkdb description of one Memo document whose Body item holds the bytes as raw data of
// type 1, builds the store, and renders note 0x8FA through the database and note handles in both
// image modes. Any exception from the build, or a store or document that does not open, ends the
// input unchecked.
void RenderThroughStore(std::string_view value) {
  static sys::TempFolder folder;
  static LNNotesSession session;
  session.Initialize();
  const std::string path = folder.Path() + "rich-text.nsf";
  const std::string description =
      "{\"documents\": [{\"key\": \"d\", \"form\": \"Memo\", \"items\": {\"Body\": {\"raw\": \"" +
      Base64(value) + "\", \"type\": 1}}}]}";
  try {
    ln::BuildStoreFromText(description, path, folder.Path());
  } catch (const std::exception&) {
    return;
  }
  LNDatabase db;
  session.GetDatabase(path, &db);
  if (db.Open() != LNNOERROR) return;
  LNDocument doc;
  if (db.GetDocument(0x8FA, &doc) != LNNOERROR || doc.Open() != LNNOERROR) return;
  for (notes::HtmlImageMode mode : {notes::HtmlImageMode::kContentId, notes::HtmlImageMode::kOmit})
    Check(notes::RenderRichTextAsHtml(db.GetDatabaseHandle(), doc.GetNoteHandle(), 0x8FA, mode),
          mode);
}

}  // namespace

// data[0] % 8 picks the way in: 1 decodes the rest as stored rich text, 2 goes through a store,
// and any other value builds up to 64 element trees. For example, a first byte of 9 gives 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 1:
      // A value the decoder refuses with an LNError is skipped; only accepted values are rendered.
      try {
        Render(ln::format::DecodeRichText(rest));
      } catch (const LNError&) {
      }
      break;
    case 2:
      RenderThroughStore(rest);
      break;
    default: {
      FuzzedDataProvider in(data + 1, size - 1);
      std::vector<LNRTElement> blocks;
      while (in.remaining_bytes() > 0 && blocks.size() < 64) blocks.push_back(Element(in, 1));
      Render(blocks);
      break;
    }
  }
  return 0;
}
