#include "dxl/document_reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "dxl/dxl_datetime.h"
#include "dxl/dxl_values.h"
#include "ln/ln_item.h"
#include "ln/nsf_format.h"
#include "sys/digits.h"

namespace dxl {
namespace {

constexpr size_t kSpoolPiece = 64 * 1024;

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The message text of a <mime> element: XML turned its line ends into LF,
// MIME wants CR LF; white space before the header is dropped.
std::string MimeMessageText(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  std::string out;
  out.reserve(text.size() - begin + (text.size() - begin) / 32);
  for (size_t i = begin; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

void DocumentReader::Note(const std::string& text) {
  notes_.Add(text, stream_.File(), stream_.Line());
}

void DocumentReader::StartElement(std::string_view name, const XmlAttributes& a) {
  ++depth_;
  if (skip_depth_) return;
  if (rich_) {
    rich_->Start(name, a);
    return;
  }
  if (!document_depth_) {
    if (name == "database" && depth_ == 1) {
      sink_.Database(std::string(a.Get("title")), ParseReplicaId(a.Get("replicaid")));
    } else if (name == "document" && depth_ <= 2) {
      BeginDocument(a);
    } else if (name == "note" && depth_ <= 2) {
      // Note format: a document is <note class='document'>; every other
      // class is a design element or a setting.
      const std::string_view note_class = a.Get("class");
      if (note_class == "document") {
        BeginDocument(a);
      } else {
        Note("<note class='" + std::string(note_class) +
             "'> elements (design and settings, not documents) were not imported");
        Skip();
      }
    } else if (depth_ == 1) {
      stream_.Fail("not a DXL export of documents: the root element is <" + std::string(name) +
                   ">, not <database>, <document> or <note>");
    } else {
      if (name != "databaseinfo")
        Note("<" + std::string(name) +
             "> elements (design and settings, not documents) were not imported");
      Skip();
    }
    return;
  }
  if (document_seen_before_) {
    Skip();
    return;
  }
  if (depth_ == document_depth_ + 1) {
    if (name == "noteinfo") {
      in_noteinfo_ = true;
      unid_ = ParseUnid(a.Get("unid"));
      if (a.Has("unid") && !unid_) stream_.Fail("the unid is not 32 hexadecimal digits");
      document_.NoteId = ParseNoteId(a.Get("noteid"));
    } else if (name == "item") {
      BeginItem(std::string(a.Get("name")), a);
      if (item_.Name.empty()) stream_.Fail("an item needs a name");
    } else if (name == "updatedby") {
      BeginItem("$UpdatedBy", a);
      item_.Flags = kItemSummary | kItemNames;
      kind_ = ValueKind::kText;
    } else if (name == "revisions") {
      BeginItem("$Revisions", a);
      kind_ = ValueKind::kTimeList;
    } else if (name == "mime") {
      // An export with MIME as DXL: the mail's whole MIME message.
      BeginItem("Body", a);
      kind_ = ValueKind::kMime;
      collect_ = Collect::kText;
      text_.clear();
    } else {
      Note("<" + std::string(name) + "> in a document was not imported");
      Skip();
    }
    return;
  }
  if (in_noteinfo_) {
    if (depth_ == document_depth_ + 2) {
      note_date_ = NoteDateOf(name);
      if (note_date_ >= 0) note_dates_present_[note_date_] = true;
    } else if (name == "datetime") {
      collect_ = Collect::kText;
      text_.clear();
    }
    return;
  }
  if (item_depth_) ItemStart(name, a);
}

void DocumentReader::BeginDocument(const XmlAttributes& a) {
  document_depth_ = depth_;
  document_seen_before_ = false;
  document_ = ln::AssembledDocument();
  unid_.reset();
  form_.assign(a.Get("form"));
  document_.Form = form_;
  parent_.reset();
  note_dates_.fill(std::nullopt);
  note_dates_present_.fill(false);
  note_date_ = -1;
  raw_items_.BeginDocument();
  if (a.Has("parent")) {
    parent_ = ParseUnid(a.Get("parent"));
    if (!parent_) stream_.Fail("the parent is not a UNID of 32 hexadecimal digits");
  }
  attachments_.clear();
  spool_.reset();
}

void DocumentReader::BeginItem(std::string name, const XmlAttributes& a) {
  item_depth_ = depth_;
  item_ = ln::AssembledItem();
  item_.Name = std::move(name);
  // The flags, in one pass over the attributes.
  bool sealed = false;
  for (int i = 0; i < a.Count(); ++i) {
    const std::string_view attribute = a.Name(i);
    if (attribute == "name" || !IsTrue(a.Value(i))) continue;
    if (attribute == "summary")
      item_.Flags |= kItemSummary;
    else if (attribute == "sign")
      item_.Flags |= kItemSign;
    else if (attribute == "seal")
      item_.Flags |= kItemSeal, sealed = true;
    else if (attribute == "sealed")
      sealed = true;
    else if (attribute == "names")
      item_.Flags |= kItemNames;
    else if (attribute == "readers")
      item_.Flags |= kItemReaders | kItemNames;
    else if (attribute == "authors")
      item_.Flags |= kItemAuthors | kItemNames;
    else if (attribute == "protected")
      item_.Flags |= kItemProtected;
    else if (attribute == "placeholder")
      item_.Flags |= kItemPlaceholder;
  }
  // An encrypted item's value is ciphertext: the document reads as
  // encrypted and cannot be decrypted here.
  if (sealed) {
    item_.Sealed = true;
    document_.Encrypted = true;
    document_.Decryptable = false;
  }
  kind_ = ValueKind::kNone;
  texts_.clear();
  numbers_.clear();
  times_.clear();
}

void DocumentReader::ItemStart(std::string_view name, const XmlAttributes& a) {
  const bool value_level = depth_ == item_depth_ + 1;
  if (kind_ == ValueKind::kMime) {
    Note("<" + std::string(name) + "> inside <mime> was not imported");
    Skip();
    return;
  }
  if (value_level && kind_ != ValueKind::kNone && kind_ != ValueKind::kText &&
      kind_ != ValueKind::kTimeList) {
    Note("an item with more than one value element kept only the first");
    Skip();
    return;
  }
  if (name == "text" || name == "name") {
    if (value_level && kind_ == ValueKind::kNone) kind_ = ValueKind::kText;
    collect_ = Collect::kText;
    text_.clear();
  } else if (name == "break") {
    if (collect_ == Collect::kText) text_.push_back('\n');
  } else if (name == "textlist") {
    kind_ = ValueKind::kText;
  } else if (name == "number" || name == "numberlist") {
    if (value_level) kind_ = ValueKind::kNumber;
    if (name == "number") {
      collect_ = Collect::kText;
      text_.clear();
    }
  } else if (name == "datetime") {
    if (value_level && kind_ == ValueKind::kNone) kind_ = ValueKind::kTime;
    collect_ = Collect::kText;
    text_.clear();
  } else if (name == "datetimelist" || name == "datetimepair") {
    // A pair (a range) is kept as its two values in the list.
    kind_ = ValueKind::kTimeList;
  } else if (name == "mime" && value_level && kind_ == ValueKind::kNone) {
    kind_ = ValueKind::kMime;
    collect_ = Collect::kText;
    text_.clear();
  } else if (name == "richtext" && value_level) {
    kind_ = ValueKind::kRichText;
    rich_.emplace(stream_, notes_);
    rich_depth_ = depth_;
  } else if (name == "object" && value_level) {
    kind_ = ValueKind::kObject;
  } else if (name == "file" && kind_ == ValueKind::kObject && !in_file_) {
    std::string_view compression = a.Get("compression");
    file_ = Attachment();
    file_.Name.assign(a.Get("name"));
    if (!compression.empty() && compression != "none")
      stream_.Fail("the attachment " + file_.Name + " is compressed (" + std::string(compression) +
                   "); export the DXL again with uncompressed attachments");
    if (file_.Name.empty()) {
      file_.Name = "attachment" + std::to_string(attachments_.size() + 1);
      Note("an attachment without a name was named " + file_.Name);
    }
    in_file_ = true;
  } else if (name == "filedata" && in_file_) {
    if (!spool_) spool_ = spools_.Take();
    file_.Offset = spool_->Size();
    collect_ = Collect::kSpool;
    base64_.Reset();
  } else if (in_file_ && (name == "created" || name == "modified")) {
    Skip();  // the store keeps no dates of attachments
  } else if ((name == "rawitemdata" || name == "itemdata") && value_level) {
    auto type = ParseTypeWord(a.Get("type"));
    if (!type) stream_.Fail("the type is not a hexadecimal item type");
    kind_ = ValueKind::kRaw;
    item_.Type = *type;
    raw_line_ = stream_.Line();
    collect_ = Collect::kRaw;
    base64_.Reset();
    decoded_.clear();
  } else {
    Note("an item holding <" + std::string(name) + "> was not imported");
    kind_ = ValueKind::kSkipped;
    Skip();
  }
}

void DocumentReader::EndElement(std::string_view name) {
  if (skip_depth_) {
    if (depth_ == skip_depth_) skip_depth_ = 0;
    --depth_;
    return;
  }
  if (rich_) {
    if (depth_ == rich_depth_) {
      std::vector<LNRTElement> blocks = rich_->Finish();
      for (const LNRTElement& link : rich_->Links()) document_.Links.push_back(link);
      item_.Type = LNITEMTYPE_RICHTEXT;
      item_.Value = ln::format::EncodeRichText(blocks);
      rich_.reset();
    } else {
      rich_->End(name);
    }
    --depth_;
    return;
  }
  if (document_depth_ && depth_ == document_depth_) {
    if (!document_seen_before_) FinishDocument();
    document_depth_ = 0;
  } else if (in_noteinfo_) {
    if (depth_ == document_depth_ + 1) {
      in_noteinfo_ = false;
      FinishNoteDates();
      if (unid_ && sink_.Seen(*unid_, document_)) document_seen_before_ = true;
    } else if (name == "datetime" && collect_ == Collect::kText) {
      collect_ = Collect::kNone;
      // An empty <datetime/> is a date that was never set.
      if (!Trimmed(text_).empty()) {
        auto value = ParseDxlDatetime(text_);
        if (!value) stream_.Fail("not a DXL date-time: \"" + Trimmed(text_) + "\"");
        if (note_date_ >= 0) note_dates_[note_date_] = *value;
      }
    }
  } else if (item_depth_) {
    if (depth_ == item_depth_) {
      FinishItem();
      item_depth_ = 0;
    } else {
      FinishLeaf(name);
    }
  }
  --depth_;
}

void DocumentReader::FinishLeaf(std::string_view name) {
  if (name == "break") return;
  if (collect_ == Collect::kText && name == "mime") {
    // The text stays in text_ until the item ends.
  } else if (collect_ == Collect::kText && (name == "text" || name == "name")) {
    texts_.push_back(std::move(text_));
    text_.clear();
  } else if (collect_ == Collect::kText && name == "number") {
    std::string number = Trimmed(text_);
    char* end = nullptr;
    double value = std::strtod(number.c_str(), &end);
    if (number.empty() || *end != '\0' || !std::isfinite(value))
      stream_.Fail("not a number: \"" + number + "\"");
    numbers_.push_back(value);
  } else if (collect_ == Collect::kText && name == "datetime") {
    if (Trimmed(text_).empty()) {
      // An unset value: a list leaves it out, a single time is null.
      if (kind_ != ValueKind::kTimeList) times_.push_back(LNDatetime());
    } else {
      auto value = ParseDxlDatetime(text_);
      if (!value) stream_.Fail("not a DXL date-time: \"" + Trimmed(text_) + "\"");
      times_.push_back(*value);
    }
  } else if (collect_ == Collect::kSpool && name == "filedata") {
    if (!base64_.Complete())
      stream_.Fail("the attachment data ends in the middle of a base64 group");
    if (!decoded_.empty()) spool_->Append(decoded_);
    decoded_.clear();
    file_.Size = spool_->Size() - file_.Offset;
  } else if (collect_ == Collect::kRaw) {
    if (!base64_.Complete()) stream_.Fail("the item data ends in the middle of a base64 group");
  } else if (name == "file" && in_file_) {
    attachments_.push_back(file_);
    in_file_ = false;
    return;
  } else {
    return;
  }
  collect_ = Collect::kNone;
}

void DocumentReader::FinishItem() {
  collect_ = Collect::kNone;
  switch (kind_) {
    case ValueKind::kNone:
    case ValueKind::kText:
      item_.Type = LNITEMTYPE_TEXT;
      item_.Value = ln::format::EncodeTextList(texts_);
      break;
    case ValueKind::kNumber:
      item_.Type = LNITEMTYPE_NUMBER;
      item_.Value = ln::format::EncodeNumbers(numbers_);
      break;
    case ValueKind::kTime:
      item_.Type = LNITEMTYPE_TIME;
      item_.Value = ln::format::EncodeTime(times_.empty() ? LNDatetime() : times_.front());
      break;
    case ValueKind::kTimeList:
      item_.Type = LNITEMTYPE_TIME_LIST;
      item_.Value = ln::format::EncodeTimeList(times_);
      break;
    case ValueKind::kRichText:
      break;  // encoded at </richtext>
    case ValueKind::kMime:
      item_.Type = LNITEMTYPE_MIME_MESSAGE;
      item_.Value = MimeMessageText(text_);
      text_.clear();
      break;
    case ValueKind::kRaw:
      item_.Value = std::move(decoded_);
      decoded_.clear();
      raw_items_.Add(std::move(item_), document_.Items, raw_line_);
      item_ = ln::AssembledItem();
      return;
    case ValueKind::kObject:
      // File attachments live in the store's attachment table.
      return;
    case ValueKind::kSkipped:
      return;
  }
  document_.Items.push_back(std::move(item_));
  item_ = ln::AssembledItem();
}

void DocumentReader::FinishDocument() {
  raw_items_.FinishDocument(document_.Items, DocumentName(),
                            [this](std::string_view name) { return AttachedFile(name); });
  std::vector<ln::AssembledItem> front;
  if (!form_.empty()) {
    bool has_form = false;
    for (const ln::AssembledItem& item : document_.Items)
      if (SameName(item.Name, "Form")) has_form = true;
    if (!has_form)
      front.push_back(
          {"Form", LNITEMTYPE_TEXT, kItemSummary, false, ln::format::EncodeTextList({form_})});
  } else {
    // Exports in note form name the form only in the Form item.
    for (const ln::AssembledItem& item : document_.Items)
      if (SameName(item.Name, "Form") && item.Type == LNITEMTYPE_TEXT) {
        std::vector<std::string> texts = ln::format::DecodeTextList(item.Value);
        if (!texts.empty()) document_.Form = texts.front();
        break;
      }
  }
  if (parent_) {
    std::string value;
    ln::format::PutU32(value, 1);
    value += ln::format::EncodeUniversalID(*parent_);
    front.push_back({"$REF", kItemTypeNoteReferences, kItemSummary, false, value});
  }
  if (!front.empty())
    document_.Items.insert(document_.Items.begin(), std::make_move_iterator(front.begin()),
                           std::make_move_iterator(front.end()));
  for (const Attachment& attachment : attachments_) {
    ln::AssembledAttachment a;
    a.Name = attachment.Name;
    a.Size = attachment.Size;
    uint64_t start = attachment.Offset;
    std::shared_ptr<AttachmentSpool> spool = spool_;
    a.Fill = [spool, start](char* buffer, size_t n, uint64_t offset) {
      spool->Read(buffer, n, start + offset);
    };
    document_.Attachments.push_back(std::move(a));
  }
  if (unid_) document_.Unid = *unid_;
  sink_.Take(std::move(document_), unid_);
  document_ = ln::AssembledDocument();
  attachments_.clear();
  spool_.reset();
}

std::string DocumentReader::DocumentName() const {
  std::string name = "document ";
  if (unid_) {
    name += unid_->GetText();
  } else {
    name += "with note ID ";
    sys::AppendHex(name, document_.NoteId);
  }
  return name;
}

std::optional<MimeRebuildInput::AttachedFile> DocumentReader::AttachedFile(
    std::string_view name) const {
  for (const Attachment& attachment : attachments_)
    if (attachment.Name == name) {
      // The bytes are read from the spool only when the part takes them.
      std::shared_ptr<AttachmentSpool> spool = spool_;
      auto read = [spool, attachment] {
        std::string bytes(attachment.Size, '\0');
        if (!bytes.empty()) spool->Read(bytes.data(), bytes.size(), attachment.Offset);
        return bytes;
      };
      return MimeRebuildInput::AttachedFile{attachment.Size, std::move(read)};
    }
  return std::nullopt;
}

int DocumentReader::NoteDateOf(std::string_view element) {
  for (size_t i = 0; i < kNoteDates.size(); ++i)
    if (element == kNoteDates[i]) return static_cast<int>(i);
  return -1;
}

// A created or modified date that the export left empty is taken from the
// next note date that has a value (else the nearest one before it).
void DocumentReader::FinishNoteDates() {
  for (int wanted : {0, 1}) {
    if (note_dates_[wanted]) continue;
    int from = -1;
    for (int i = wanted + 1; i < static_cast<int>(kNoteDates.size()) && from < 0; ++i)
      if (note_dates_[i]) from = i;
    for (int i = wanted - 1; i >= 0 && from < 0; --i)
      if (note_dates_[i]) from = i;
    if (from < 0) {
      if (note_dates_present_[wanted])
        Note(std::string("a document's ") + kNoteDates[wanted] +
             " date and every other note date are empty");
      continue;
    }
    note_dates_[wanted] = note_dates_[from];
    Note(std::string("a missing or empty ") + kNoteDates[wanted] +
         " date was taken from the document's " + kNoteDates[from] + " date");
  }
  if (note_dates_[0]) document_.Created = *note_dates_[0];
  if (note_dates_[1]) document_.Modified = *note_dates_[1];
}

void DocumentReader::Characters(std::string_view text) {
  if (skip_depth_) return;
  if (rich_) {
    rich_->Text(text);
    return;
  }
  switch (collect_) {
    case Collect::kNone:
      return;
    case Collect::kText:
      text_.append(text);
      return;
    case Collect::kSpool:
      if (!base64_.Decode(text, decoded_)) stream_.Fail("the attachment data is not base64");
      if (decoded_.size() >= kSpoolPiece) {
        spool_->Append(decoded_);
        decoded_.clear();
      }
      return;
    case Collect::kRaw:
      if (!base64_.Decode(text, decoded_)) stream_.Fail("the item data is not base64");
      return;
  }
}

}  // namespace dxl
