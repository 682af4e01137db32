/*
 * Implements note handles and the accessors built on them. LNNoteData is shared by every LNNote
 * bound to the same note: its item list is read once, its OpenCount adds up the opens of all
 * handles, and its Decrypted flag unseals items for all of them. Some handle must open the note
 * before the readers work; OpenData and ReadableData enforce the open, damage and read-fault
 * rules. ItemForAccessor feeds the document, mail and calendar accessors, which find items by
 * case-insensitive name and read them leniently. Attachments and form fields are read from the
 * store on each request.
 */
#include "ln/ln_note.h"

#include <cstdlib>

#include "ln/ln_internal.h"

namespace ln {

// Only ASCII letters are folded and other bytes must match exactly, so "Subject" equals "SUBJECT".
bool SameItemName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace ln

// --- LNNoteData ---------------------------------------------------------

const std::vector<std::shared_ptr<const LNItemData>>& LNNoteData::Items() const {
  items_once_.Run([this] {
    // The note's items live in one block with their values, each handle
    // sharing its ownership: a few allocations per note instead of some
    // for every item.
    struct Block {
      ln::NoteItems Rows;
      std::unique_ptr<LNItemData[]> Items;
    };
    // Each handle is built with the shared_ptr aliasing constructor: it points at one LNItemData
    // but owns the whole Block, so any item handle keeps all items and rows alive.
    auto block = std::make_shared<Block>();
    block->Rows = Store->ReadItems(Row.NoteId);
    const size_t count = block->Rows.size();
    block->Items.reset(new LNItemData[count]);
    std::vector<std::shared_ptr<const LNItemData>> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      LNItemData& item = block->Items[i];
      item.Store = Store;
      // Rows are moved into the items, and the entries left in block->Rows are moved-from.
      item.Row = std::move(block->Rows.Rows[i]);
      items.emplace_back(block, &item);
    }
    items_ = std::move(items);
  });
  return items_;
}

std::shared_ptr<const LNItemData> LNNoteData::Visible(
    const std::shared_ptr<const LNItemData>& item) const {
  // Only a sealed item of an encrypted note not yet decrypted is hidden. Decrypted is shared, so
  // one handle's Decrypt reveals items for every handle of the note.
  if (!item->Row.Sealed || !(Row.Flags & ln::kNoteEncrypted) || Decrypted) return item;
  // A sealed item of a note not yet decrypted: its name and type, no value.
  auto empty = std::make_shared<LNItemData>();
  empty->Store = Store;
  empty->Row.Name = item->Row.Name;
  empty->Row.Type = item->Row.Type;
  empty->Row.Flags = item->Row.Flags;
  empty->Row.Sealed = true;
  return empty;
}

std::shared_ptr<const LNItemData> LNNoteData::Find(const LNString& name) const {
  // Returns the first match in item order; later items of the same name are never reached.
  for (const auto& item : Items())
    if (ln::SameItemName(item->Row.Name, name.str())) return Visible(item);
  return nullptr;
}

// --- LNAttachment -------------------------------------------------------

LNString LNAttachment::GetAttachmentName() const {
  return data_ ? LNString(data_->Row.Name) : LNString();
}

uint64_t LNAttachment::GetSize() const { return data_ ? data_->Row.Size : 0; }

LNSTATUS LNAttachment::Detach(const LNString& path) const {
  if (!data_) return LNERR_NULL_OBJECT;
  // The fault flag is tested before the store is touched, so a faulted attachment reads nothing.
  if (data_->Row.FaultDetach) return LNERR_CANNOT_DETACH;
  return data_->Store->CopyAttachmentToFile(data_->Row, path.str());
}

LNSTATUS LNAttachment::ReadBytes(std::string& bytes) const {
  if (!data_) return LNERR_NULL_OBJECT;
  if (data_->Row.FaultDetach) return LNERR_CANNOT_DETACH;
  data_->Store->ReadAttachmentBytes(data_->Row, bytes);
  return LNNOERROR;
}

bool LNAttachment::CanDetach() const { return data_ && !data_->Row.FaultDetach; }

LNSTATUS LNAttachment::ReadPieces(
    const std::function<void(const char* bytes, size_t size)>& put) const {
  if (!data_) return LNERR_NULL_OBJECT;
  if (data_->Row.FaultDetach) return LNERR_CANNOT_DETACH;
  data_->Store->ReadAttachmentPieces(data_->Row, put);
  return LNNOERROR;
}

LNAttachment LNAttachmentArray::operator[](LNINT index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    throw LNError(LNERR_INDEX_OUT_OF_RANGE);
  return items_[index];
}

// --- LNNote -------------------------------------------------------------

LNNote::LNNote(NOTEHANDLE handle) {
  // shared_from_this needs data already owned by a shared_ptr, such as the pointer from
  // GetNoteHandle; the handle then keeps it alive.
  if (handle) data_ = handle->shared_from_this();
}

// opened_ is not copied, so the copy's Close never gives back the original's open; the copy still
// reads while OpenCount is above 0.
LNNote::LNNote(const LNNote& other) : data_(other.data_) {}

LNNote::LNNote(LNNote&& other) noexcept : data_(std::move(other.data_)), opened_(other.opened_) {
  // The source gives up its open so that its destructor does not decrement OpenCount a second
  // time.
  other.opened_ = false;
}

LNNote& LNNote::operator=(const LNNote& other) {
  if (this != &other) {
    // Close first gives back this handle's open on the note it held before.
    Close();
    data_ = other.data_;
  }
  return *this;
}

LNNote& LNNote::operator=(LNNote&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::move(other.data_);
    opened_ = other.opened_;
    other.opened_ = false;
  }
  return *this;
}

LNNote::~LNNote() { Close(); }

void LNNote::Bind(std::shared_ptr<LNNoteData> data) {
  Close();
  data_ = std::move(data);
}

LNSTATUS LNNote::Open(LNINT /*flags*/) {
  if (!data_) return LNERR_NULL_OBJECT;
  // Opening twice through one handle counts only once.
  if (opened_) return LNNOERROR;
  if (LNSTATUS status = ln::ThreadReadyStatus()) return status;
  // The flags of a note that failed its check are not trusted: it opens,
  // and its readers raise the damage.
  if (!data_->Row.Damage && (data_->Row.Flags & ln::kNoteFaultOpen)) return LNERR_NOTE_CANNOT_OPEN;
  // OpenCount is atomic and shared by every handle of the note; IsOpen and OpenData test it, not
  // opened_.
  ++data_->OpenCount;
  opened_ = true;
  return LNNOERROR;
}

LNSTATUS LNNote::Close() {
  if (data_ && opened_) {
    --data_->OpenCount;
    opened_ = false;
  }
  return LNNOERROR;
}

// True when any handle of the note has it open, not only this one.
bool LNNote::IsOpen() const { return data_ && data_->OpenCount > 0; }

namespace {

const LNNoteData& OpenData(const std::shared_ptr<LNNoteData>& data) {
  if (!data) throw LNError(LNERR_NULL_OBJECT);
  // Open is tested before damage, so an unopened damaged note reports LNERR_NOTE_NOT_OPEN rather
  // than its damage code.
  if (data->OpenCount <= 0) throw LNError(LNERR_NOTE_NOT_OPEN);
  // Nothing of a note whose rows failed their check is given out.
  if (data->Row.Damage) throw LNError(data->Row.Damage);
  return *data;
}

}  // namespace

const LNNoteData& LNNote::ReadableData() const {
  const LNNoteData& data = OpenData(data_);
  // The read fault blocks only item and attachment access; GetCreated, IsSigned, Decrypt and the
  // other OpenData callers still work.
  if (data.Row.Flags & ln::kNoteFaultRead) throw LNError(LNERR_ITEM_CANNOT_READ);
  return data;
}

LNItem LNNote::ItemForAccessor(const char* name) const {
  LNItem item;
  if (auto found = ReadableData().Find(name)) item.Bind(std::move(found));
  return item;
}

// ID and UNID need no open note, and both are zero for a null handle.
NOTEID LNNote::GetNoteID() const { return data_ ? data_->Row.NoteId : 0; }

LNUniversalID LNNote::GetUniversalID() const { return data_ ? data_->Row.Unid : LNUniversalID(); }

LNDatetime LNNote::GetCreated() const { return OpenData(data_).Row.Created; }

LNDatetime LNNote::GetLastModified() const { return OpenData(data_).Row.Modified; }

bool LNNote::IsSigned() const { return OpenData(data_).Row.Flags & ln::kNoteSigned; }

bool LNNote::IsEncrypted() const { return OpenData(data_).Row.Flags & ln::kNoteEncrypted; }

LNSTATUS LNNote::Decrypt() {
  const LNNoteData& data = OpenData(data_);
  if (!(data.Row.Flags & ln::kNoteEncrypted)) return LNNOERROR;
  // A note that cannot be decrypted raises instead of returning a status; an unencrypted note
  // returns success without setting Decrypted.
  if (data.Row.Flags & ln::kNoteCannotDecrypt) throw LNError(LNERR_CANNOT_DECRYPT);
  data_->Decrypted = true;
  return LNNOERROR;
}

// Sealed items count as present, since Find returns their value-less copy.
bool LNNote::HasItem(const LNString& name) const { return ReadableData().Find(name) != nullptr; }

LNSTATUS LNNote::GetItem(const LNString& name, LNItem* item) const {
  auto found = ReadableData().Find(name);
  // A null result is bound too, so a reused LNItem is cleared on failure.
  if (item) item->Bind(found);
  return found ? LNNOERROR : LNERR_ITEM_NOT_FOUND;
}

LNSTATUS LNNote::GetItems(LNItemArray* items, LNITEMTYPE filter) const {
  const LNNoteData& data = ReadableData();
  std::vector<LNItem> out;
  for (const auto& found : data.Items()) {
    // The filter compares the exact type code, and LNITEMTYPE_ANY keeps every item; sealed items
    // come back through Visible without their values.
    if (filter != LNITEMTYPE_ANY && found->Row.Type != filter) continue;
    LNItem item;
    item.Bind(data.Visible(found));
    out.push_back(std::move(item));
  }
  if (items) items->Assign(std::move(out));
  return LNNOERROR;
}

// Counts every item, sealed ones included, with no type filter.
LNINT LNNote::GetItemCount() const { return static_cast<LNINT>(ReadableData().Items().size()); }

bool LNNote::HasAttachments() const { return ReadableData().Row.AttachmentCount > 0; }

LNSTATUS LNNote::GetAttachments(LNAttachmentArray* attachments) const {
  const LNNoteData& data = ReadableData();
  std::vector<LNAttachment> out;
  // AttachmentCount from the note row saves a store read for notes without attachments; otherwise
  // the rows are read from the store on each call.
  if (data.Row.AttachmentCount > 0) {
    for (ln::AttachmentRow& row : data.Store->ReadAttachments(data.Row.NoteId)) {
      auto item = std::make_shared<LNAttachmentData>();
      item->Store = data.Store;
      item->Row = std::move(row);
      LNAttachment attachment;
      attachment.Bind(std::move(item));
      out.push_back(std::move(attachment));
    }
  }
  if (attachments) attachments->Assign(std::move(out));
  return LNNOERROR;
}

bool LNNote::HasLinks() const { return ReadableData().Row.Flags & ln::kNoteHasLinks; }

// Null unless some handle has the note open; the pointer is the shared data, so passing it to the
// LNNote constructor gives another handle to the same note.
NOTEHANDLE LNNote::GetNoteHandle() const { return IsOpen() ? data_.get() : nullptr; }

// --- Forms --------------------------------------------------------------

LNFormField LNFormFieldArray::operator[](LNINT index) const {
  if (index < 0 || static_cast<size_t>(index) >= fields_.size())
    throw LNError(LNERR_INDEX_OUT_OF_RANGE);
  return fields_[index];
}

LNString LNForm::GetName() const {
  if (IsNull()) throw LNError(LNERR_NULL_OBJECT);
  return LNString(Data()->Row.Form);
}

LNSTATUS LNForm::GetFormFields(LNFormFieldArray* fields, LNFIELDTYPE filter) const {
  if (IsNull()) throw LNError(LNERR_NULL_OBJECT);
  // A form from GetFormNote is bound but not opened, so Open must be called on it first.
  if (!IsOpen()) throw LNError(LNERR_FORM_NOT_OPEN);
  std::vector<LNFormField> out;
  for (ln::FormFieldRow& row : Data()->Store->ReadFormFields(GetNoteID()))
    if (filter == LNFIELDTYPE_ALL || row.Type == filter)
      out.emplace_back(std::move(row.Name), row.Type);
  if (fields) fields->Assign(std::move(out));
  return LNNOERROR;
}

// --- Documents ----------------------------------------------------------

LNSTATUS LNDocument::GetFormNote(LNForm* form) const {
  // Uses OpenData, not ReadableData, so a note with the read-fault flag can still give its form.
  const LNNoteData& data = OpenData(Data());
  auto form_data = std::make_shared<LNNoteData>();
  form_data->Store = data.Store;
  // An empty form name and a form the store cannot find both raise LNERR_FORM_NOT_FOUND; a found
  // note of another class counts as damage.
  if (data.Row.Form.empty() || !data.Store->FindForm(data.Row.Form, &form_data->Row))
    throw LNError(LNERR_FORM_NOT_FOUND);
  if (form_data->Row.NoteClass != ln::kNoteClassForm) throw LNError(LNERR_DAMAGED_DATABASE);
  if (form) form->Bind(std::move(form_data));
  return LNNOERROR;
}

LNText LNDocument::GetCategories() const { return ItemForAccessor("Categories"); }

namespace {

std::string FirstText(const LNItem& item) {
  LNText text(item);
  // Empty when the item is absent or not text, since LNText then counts 0.
  return text.GetCount() > 0 ? text[0].str() : std::string();
}

LNDatetime FirstTime(const LNItem& item) {
  LNDatetimes times(item);
  return times.GetDatetimeCount() > 0 ? times[0] : LNDatetime();
}

// A small whole number held as text ("1") or as a number.
bool WholeNumber(const LNItem& item, long* value) {
  if (item.GetType() == LNITEMTYPE_NUMBER) {
    LNNumbers numbers(item);
    if (numbers.GetCount() == 0) return false;
    double d = numbers[0];
    // Also rejects NaN, for which both comparisons are false.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return false;
    *value = static_cast<long>(d < 0 ? d - 0.5 : d + 0.5);
    return true;
  }
  std::string text = FirstText(item);
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 10, and the whole text must be consumed: "1" and " 1" pass because strtol skips leading
  // space, while "1 " and "1x" fail.
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace

LNString LNMailMessage::GetSender() const { return FirstText(ItemForAccessor("From")); }

LNText LNMailMessage::GetRecipients(LNRECIPIENTTYPE type) const {
  switch (type) {
    case LNRECIPIENTTYPE_TO:
      return ItemForAccessor("SendTo");
    case LNRECIPIENTTYPE_CC:
      return ItemForAccessor("CopyTo");
    case LNRECIPIENTTYPE_BCC:
      return ItemForAccessor("BlindCopyTo");
    default:
      // Called only for its checks, so an unknown recipient type still raises for a null,
      // unopened, damaged or unreadable note.
      ReadableData();
      return LNText();
  }
}

LNText LNMailMessage::GetSubject() const { return ItemForAccessor("Subject"); }

LNDatetime LNMailMessage::GetDateSent() const { return FirstTime(ItemForAccessor("PostedDate")); }

LNMAILIMPORTANCE LNMailMessage::GetMailImportance() const {
  long value = 0;
  // A value outside the HIGH to LOW range, or a missing or non-numeric item, gives NORMAL.
  if (WholeNumber(ItemForAccessor("Importance"), &value) && value >= LNMAILIMPORTANCE_HIGH &&
      value <= LNMAILIMPORTANCE_LOW)
    return static_cast<LNMAILIMPORTANCE>(value);
  return LNMAILIMPORTANCE_NORMAL;
}

LNSTATUS LNMailMessage::GetBody(LNRichText* body) const {
  LNItem item = ItemForAccessor("Body");
  // With no Body item, body gets a rich text over a null item, and the status is success either
  // way.
  if (body) *body = LNRichText(item);
  return LNNOERROR;
}

LNDatetimeRange LNCalendarEntry::GetDatetimeRange() const {
  // Begin and end are looked up separately, and a missing one is the null LNDatetime.
  return LNDatetimeRange(FirstTime(ItemForAccessor("StartDateTime")),
                         FirstTime(ItemForAccessor("EndDateTime")));
}

namespace {

bool IsOne(const LNItem& item) {
  long value = 0;
  // Only exactly 1 after rounding counts: the number 1.4 and the text "01" pass, while 2 and "yes"
  // do not.
  return WholeNumber(item, &value) && value == 1;
}

}  // namespace

bool LNCalendarEntry::IsRepeating() const { return IsOne(ItemForAccessor("Repeats")); }

bool LNCalendarEntry::GetIsPrivate() const { return IsOne(ItemForAccessor("OrgConfidential")); }

bool LNCalendarEntry::GetIsAlarmEnabled() const { return IsOne(ItemForAccessor("$Alarm")); }

LNDatetime LNCalendarEntry::GetAlarmDatetime() const {
  return FirstTime(ItemForAccessor("$AlarmTime"));
}

LNINT LNCalendarEntry::GetAlarmOffsetMinutes() const {
  long value = 0;
  // 0 when the item is absent or not a whole number, the same as a zero offset.
  return WholeNumber(ItemForAccessor("$AlarmOffset"), &value) ? static_cast<LNINT>(value) : 0;
}

LNString LNCalendarEntry::GetAlarmDescription() const {
  return FirstText(ItemForAccessor("$AlarmDescription"));
}

LNCALENTRYTYPE LNCalendarEntry::GetEntryType() const {
  long value = 0;
  // A missing or out-of-range type falls back to LNCALENTRYTYPE_APPOINTMENT.
  if (WholeNumber(ItemForAccessor("AppointmentType"), &value) &&
      value >= LNCALENTRYTYPE_APPOINTMENT && value <= LNCALENTRYTYPE_REMINDER)
    return static_cast<LNCALENTRYTYPE>(value);
  return LNCALENTRYTYPE_APPOINTMENT;
}

LNString LNCalendarEntry::GetBriefDescription() const {
  // The same Subject item as the mail subject, but only its first text.
  return FirstText(ItemForAccessor("Subject"));
}

LNSTATUS LNCalendarEntry::GetDetailedDescription(LNRichText* description) const {
  LNItem item = ItemForAccessor("Body");
  if (description) *description = LNRichText(item);
  return LNNOERROR;
}

LNText LNCalendarEntry::GetRequiredAttendees() const {
  return ItemForAccessor("RequiredAttendees");
}

LNText LNCalendarEntry::GetOptionalAttendees() const {
  return ItemForAccessor("OptionalAttendees");
}
