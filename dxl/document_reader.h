// Reads the documents of one DXL file, element by element, into the store's
// documents (ln::AssembledDocument): note info, items in their order (text,
// text lists, numbers, date-times, rich text, raw item data read where its
// layout is known, see dxl/raw_item_decoding.h), file attachments (decoded
// into the spool), the parent of a response, and a mail kept as MIME
// (<mime>, the whole message) as a MIME message item. A document comes as
// <document> or, in note format, as <note class='document'>. Design notes
// (forms, views, agents ...) are passed over with a note.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxl/attachment_spool.h"
#include "dxl/import_notes.h"
#include "dxl/raw_item_decoding.h"
#include "dxl/rich_text_builder.h"
#include "dxl/xml_stream.h"
#include "ln/store_assembler.h"
#include "mime/mime_code_base64.h"

namespace dxl {

// Item flags as DXL names them; 4 (summary) is the one the readers use.
constexpr uint32_t kItemSign = 0x0001;
constexpr uint32_t kItemSeal = 0x0002;
constexpr uint32_t kItemSummary = 0x0004;
constexpr uint32_t kItemAuthors = 0x0020;
constexpr uint32_t kItemNames = 0x0040;
constexpr uint32_t kItemPlaceholder = 0x0100;
constexpr uint32_t kItemProtected = 0x0200;
constexpr uint32_t kItemReaders = 0x0400;

// The item type of a response's reference to its parent ($REF).
constexpr uint16_t kItemTypeNoteReferences = 4;

class DocumentSink {
 public:
  virtual ~DocumentSink() = default;
  // The <database> element: its title and replica ID, when given.
  virtual void Database(const std::string& title, const std::optional<LNReplicaID>& replica) = 0;
  // Asked once a document's note info is read (`document` holds its form,
  // note ID and dates so far): whether it is one taken before; if so its
  // content is skipped and it only counts as met again here.
  virtual bool Seen(const LNUniversalID& unid, const ln::AssembledDocument& document) = 0;
  // A whole document, handed over; `unid` is its UNID in the DXL, if it
  // has one. The content of its attachments is read from its spool, which
  // the document's Fill functions hold, at any time until it is freed.
  virtual void Take(ln::AssembledDocument&& document, const std::optional<LNUniversalID>& unid) = 0;
};

class DocumentReader : public XmlHandler {
 public:
  DocumentReader(const XmlStream& stream, DocumentSink& sink, SpoolSource& spools,
                 ImportNotes& notes)
      : stream_(stream),
        sink_(sink),
        spools_(spools),
        notes_(notes),
        raw_items_([this](const std::string& text, long line) {
          notes_.Add(text, stream_.File(), line);
        }) {}

  void StartElement(std::string_view name, const XmlAttributes& attributes) override;
  void EndElement(std::string_view name) override;
  void Characters(std::string_view text) override;

 private:
  enum class ValueKind {
    kNone,
    kText,
    kNumber,
    kTime,
    kTimeList,
    kRichText,
    kObject,
    kRaw,
    kMime,
    kSkipped
  };
  enum class Collect { kNone, kText, kSpool, kRaw };

  void Skip() { skip_depth_ = depth_; }
  void Note(const std::string& text);
  void BeginDocument(const XmlAttributes& a);
  void FinishDocument();
  std::string DocumentName() const;
  std::optional<MimeRebuildInput::AttachedFile> AttachedFile(std::string_view name) const;
  static int NoteDateOf(std::string_view element);
  void FinishNoteDates();
  void BeginItem(std::string name, const XmlAttributes& a);
  void ItemStart(std::string_view name, const XmlAttributes& a);
  void FinishItem();
  void FinishLeaf(std::string_view name);

  const XmlStream& stream_;
  DocumentSink& sink_;
  SpoolSource& spools_;
  ImportNotes& notes_;

  int depth_ = 0;
  int skip_depth_ = 0;

  // The document being read.
  int document_depth_ = 0;  // 0: outside a document
  bool document_seen_before_ = false;
  ln::AssembledDocument document_;
  std::optional<LNUniversalID> unid_;
  std::string form_;
  std::optional<LNUniversalID> parent_;
  bool in_noteinfo_ = false;
  // The dates of <noteinfo>, in its order; the one being read (-1: none).
  static constexpr std::array<const char*, 5> kNoteDates = {"created", "modified", "revised",
                                                            "lastaccessed", "addedtofile"};
  std::array<std::optional<LNDatetime>, 5> note_dates_;
  std::array<bool, 5> note_dates_present_{};
  int note_date_ = -1;
  // The raw items of the document, and the line of the one being read.
  RawItemDecoding raw_items_;
  long raw_line_ = 0;

  // The item being read.
  int item_depth_ = 0;  // 0: outside an item
  ln::AssembledItem item_;
  ValueKind kind_ = ValueKind::kNone;
  std::vector<std::string> texts_;
  std::vector<double> numbers_;
  std::vector<LNDatetime> times_;
  std::optional<RichTextBuilder> rich_;
  int rich_depth_ = 0;

  // Character data being collected.
  Collect collect_ = Collect::kNone;
  std::string text_;
  mime::Base64Stream base64_;
  std::string decoded_;

  // The attachments of the document, in its spool (taken at its first
  // attachment).
  std::shared_ptr<AttachmentSpool> spool_;
  struct Attachment {
    std::string Name;
    uint64_t Offset = 0;
    uint64_t Size = 0;
  };
  std::vector<Attachment> attachments_;
  Attachment file_;
  bool in_file_ = false;
};

}  // namespace dxl
