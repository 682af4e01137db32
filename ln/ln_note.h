// Notes and what hangs off them: LNNote, LNDocument and its two views of
// the standard mail template (LNMailMessage, LNCalendarEntry), forms and
// their fields, attachments.
//
// Note objects are handles. Copying or assigning one (doc to an
// LNMailMessage, say) makes a second handle on the same note, not a copy.
// A note is open while at least one of its handles has opened it and not
// closed it; IsOpen tells. Each handle closes what it opened when it goes
// away.
//
// Item reads (HasItem, GetItem, GetItems, GetItemCount, attachments, links
// and every mail, calendar and category accessor) raise
// LNError(LNERR_NOTE_NOT_OPEN) on a note that is not open and
// LNError(LNERR_ITEM_CANNOT_READ) on a note with a read fault. The note's
// own facts (note ID, UNID, dates, signed and encrypted flags) and its
// form can be read while it is open, whatever its items do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ln/ln_datetime.h"
#include "ln/ln_ids.h"
#include "ln/ln_item.h"
#include "ln/ln_rich_text.h"
#include "ln/ln_status.h"
#include "ln/ln_string.h"

struct LNNoteData;
struct LNAttachmentData;

// An open note, for code that is handed handles instead of objects (the
// rich-text renderer). Null when the note is not open.
using NOTEHANDLE = LNNoteData*;

// Form field type codes.
using LNFIELDTYPE = LNINT;
constexpr LNFIELDTYPE LNFIELDTYPE_TEXT = 40;
constexpr LNFIELDTYPE LNFIELDTYPE_NUMBER = 41;
constexpr LNFIELDTYPE LNFIELDTYPE_ALL = 44;  // GetFormFields filter: every field
constexpr LNFIELDTYPE LNFIELDTYPE_DATETIME = 46;
constexpr LNFIELDTYPE LNFIELDTYPE_NAMES = 47;
constexpr LNFIELDTYPE LNFIELDTYPE_KEYWORDS = 48;
constexpr LNFIELDTYPE LNFIELDTYPE_RICHTEXT = 49;

// Mail importance (item "Importance").
using LNMAILIMPORTANCE = LNINT;
constexpr LNMAILIMPORTANCE LNMAILIMPORTANCE_HIGH = 1;
constexpr LNMAILIMPORTANCE LNMAILIMPORTANCE_NORMAL = 2;
constexpr LNMAILIMPORTANCE LNMAILIMPORTANCE_LOW = 3;

// Recipient kinds of LNMailMessage::GetRecipients.
using LNRECIPIENTTYPE = LNINT;
constexpr LNRECIPIENTTYPE LNRECIPIENTTYPE_TO = 0;
constexpr LNRECIPIENTTYPE LNRECIPIENTTYPE_CC = 1;
constexpr LNRECIPIENTTYPE LNRECIPIENTTYPE_BCC = 2;

// Calendar entry types (item "AppointmentType").
using LNCALENTRYTYPE = LNINT;
constexpr LNCALENTRYTYPE LNCALENTRYTYPE_APPOINTMENT = 0;
constexpr LNCALENTRYTYPE LNCALENTRYTYPE_ANNIVERSARY = 1;
constexpr LNCALENTRYTYPE LNCALENTRYTYPE_ALL_DAY_EVENT = 2;
constexpr LNCALENTRYTYPE LNCALENTRYTYPE_MEETING = 3;
constexpr LNCALENTRYTYPE LNCALENTRYTYPE_REMINDER = 4;

// A file attached to a note.
class LNAttachment {
 public:
  LNAttachment() = default;
  bool IsNull() const { return !data_; }
  LNString GetAttachmentName() const;
  // Size of the file in bytes.
  uint64_t GetSize() const;
  // Writes the file to `path` (created or truncated), reading it from the
  // store piece by piece. Returns LNERR_CANNOT_DETACH for an attachment
  // that cannot be detached (no file is created), LNERR_FILE_CREATE when
  // the file cannot be written (a partial file is removed).
  LNSTATUS Detach(const LNString& path) const;
  // The file's bytes into `bytes`, read from the store without a file in
  // between; the same statuses and checks as Detach.
  LNSTATUS ReadBytes(std::string& bytes) const;
  // Whether the file can be read (Detach would not fail with
  // LNERR_CANNOT_DETACH), known without reading it.
  bool CanDetach() const;
  // The file's bytes handed to `put` piece by piece as they are read from
  // the store; the same statuses and checks as Detach (a checksum
  // mismatch is raised after the last piece).
  LNSTATUS ReadPieces(const std::function<void(const char* bytes, size_t size)>& put) const;

  void Bind(std::shared_ptr<const LNAttachmentData> data) { data_ = std::move(data); }

 private:
  std::shared_ptr<const LNAttachmentData> data_;
};

class LNAttachmentArray {
 public:
  LNINT GetCount() const { return static_cast<LNINT>(items_.size()); }
  // Raises LNError(LNERR_INDEX_OUT_OF_RANGE) outside 0 .. GetCount()-1.
  LNAttachment operator[](LNINT index) const;
  void Assign(std::vector<LNAttachment> items) { items_ = std::move(items); }

 private:
  std::vector<LNAttachment> items_;
};

class LNNote {
 public:
  LNNote() = default;
  // A new handle on the open note behind `handle` (a null note for null).
  explicit LNNote(NOTEHANDLE handle);
  LNNote(const LNNote& other);
  LNNote(LNNote&& other) noexcept;
  LNNote& operator=(const LNNote& other);
  LNNote& operator=(LNNote&& other) noexcept;
  virtual ~LNNote();

  // True for a handle not bound to any note.
  bool IsNull() const { return !data_; }

  // Opens the note (`flags` is accepted and has no effect). Returns
  // LNERR_NULL_OBJECT for a null handle, LNERR_NOTE_CANNOT_OPEN for a note
  // that cannot be opened, LNERR_SESSION_NOT_INITIALIZED or
  // LNERR_THREAD_NOT_INITIALIZED without a Notes session for this thread.
  // Opening a handle that is already open does nothing.
  LNSTATUS Open(LNINT flags = 0);
  // Closes what this handle opened.
  LNSTATUS Close();
  bool IsOpen() const;

  // The note's facts. NOTEID and UNID work on any bound handle; the dates
  // and flags need the note open.
  NOTEID GetNoteID() const;
  LNUniversalID GetUniversalID() const;
  LNDatetime GetCreated() const;
  LNDatetime GetLastModified() const;
  bool IsSigned() const;
  bool IsEncrypted() const;
  // Makes the sealed items readable. Succeeds at once for a note that is
  // not encrypted; raises LNError(LNERR_CANNOT_DECRYPT) when the key is
  // missing.
  LNSTATUS Decrypt();

  // Items (item names compare without regard to ASCII case; the first item
  // of a name wins). GetItem returns LNERR_ITEM_NOT_FOUND for an absent
  // item, leaving `item` null.
  bool HasItem(const LNString& name) const;
  LNSTATUS GetItem(const LNString& name, LNItem* item) const;
  // The items in item order; with a filter other than LNITEMTYPE_ANY, only
  // the items of that type.
  LNSTATUS GetItems(LNItemArray* items, LNITEMTYPE filter = LNITEMTYPE_ANY) const;
  LNINT GetItemCount() const;

  bool HasAttachments() const;
  LNSTATUS GetAttachments(LNAttachmentArray* attachments) const;
  // True when a rich-text item of the note holds a document link.
  bool HasLinks() const;

  // The handle of the open note, null when it is not open.
  NOTEHANDLE GetNoteHandle() const;

  // For the LN classes.
  const std::shared_ptr<LNNoteData>& Data() const { return data_; }
  void Bind(std::shared_ptr<LNNoteData> data);

 protected:
  // Raises unless the note is open and its items can be read.
  const LNNoteData& ReadableData() const;
  // The item `name` as the accessors see it; a null item when absent.
  LNItem ItemForAccessor(const char* name) const;

 private:
  std::shared_ptr<LNNoteData> data_;
  bool opened_ = false;  // this handle opened the note
};

class LNFormField {
 public:
  LNFormField() = default;
  LNFormField(std::string name, LNFIELDTYPE type) : name_(std::move(name)), type_(type) {}
  LNString GetName() const { return name_; }
  LNFIELDTYPE GetType() const { return type_; }

 private:
  std::string name_;
  LNFIELDTYPE type_ = LNFIELDTYPE_TEXT;
};

class LNFormFieldArray {
 public:
  LNINT GetCount() const { return static_cast<LNINT>(fields_.size()); }
  // Raises LNError(LNERR_INDEX_OUT_OF_RANGE) outside 0 .. GetCount()-1.
  LNFormField operator[](LNINT index) const;
  void Assign(std::vector<LNFormField> fields) { fields_ = std::move(fields); }

 private:
  std::vector<LNFormField> fields_;
};

// A form: the design note a document was made with.
class LNForm : public LNNote {
 public:
  LNForm() = default;
  LNString GetName() const;
  // The fields in form order: all of them for LNFIELDTYPE_ALL, otherwise
  // those of the given type. Raises LNError(LNERR_FORM_NOT_OPEN) when the
  // form is not open.
  LNSTATUS GetFormFields(LNFormFieldArray* fields, LNFIELDTYPE filter = LNFIELDTYPE_ALL) const;
};

class LNDocument : public LNNote {
 public:
  LNDocument() = default;
  explicit LNDocument(NOTEHANDLE handle) : LNNote(handle) {}

  // Binds `form` to the form named by the document's "Form" item (not
  // opened). Raises LNError(LNERR_FORM_NOT_FOUND) when the database has no
  // form of that name (exact comparison) or the document names none.
  LNSTATUS GetFormNote(LNForm* form) const;
  // The item "Categories".
  LNText GetCategories() const;
};

// The mail view of a document: the items of the standard mail template.
class LNMailMessage : public LNDocument {
 public:
  LNMailMessage() = default;
  LNMailMessage(const LNDocument& document) : LNDocument(document) {}
  // Takes over what `document` opened.
  LNMailMessage(LNDocument&& document) : LNDocument(std::move(document)) {}

  // "From", its first text.
  LNString GetSender() const;
  // "SendTo", "CopyTo" or "BlindCopyTo" for LNRECIPIENTTYPE_TO, _CC, _BCC;
  // an empty list for another type.
  LNText GetRecipients(LNRECIPIENTTYPE type) const;
  // "Subject".
  LNText GetSubject() const;
  // "PostedDate", its first value; null (month, day, year 0) when absent.
  LNDatetime GetDateSent() const;
  // "Importance": "1" high, "2" normal, "3" low; normal when absent or
  // anything else.
  LNMAILIMPORTANCE GetMailImportance() const;
  // "Body" as rich text (empty when it is absent or not rich text).
  LNSTATUS GetBody(LNRichText* body) const;
};

// The calendar view of a document: the items of the standard mail
// template's calendar entries.
class LNCalendarEntry : public LNDocument {
 public:
  LNCalendarEntry() = default;
  LNCalendarEntry(const LNDocument& document) : LNDocument(document) {}
  // Takes over what `document` opened.
  LNCalendarEntry(LNDocument&& document) : LNDocument(std::move(document)) {}

  // "StartDateTime" (begin) and "EndDateTime" (end), first values.
  LNDatetimeRange GetDatetimeRange() const;
  // "Repeats" = "1".
  bool IsRepeating() const;
  // "OrgConfidential" = "1".
  bool GetIsPrivate() const;
  // "$Alarm" = 1.
  bool GetIsAlarmEnabled() const;
  // "$AlarmTime", first value.
  LNDatetime GetAlarmDatetime() const;
  // "$AlarmOffset", in minutes (0 when absent).
  LNINT GetAlarmOffsetMinutes() const;
  // "$AlarmDescription", its first text.
  LNString GetAlarmDescription() const;
  // "AppointmentType" ("0" to "4"); LNCALENTRYTYPE_APPOINTMENT when absent
  // or anything else.
  LNCALENTRYTYPE GetEntryType() const;
  // "Subject", its first text.
  LNString GetBriefDescription() const;
  // "Body" when it is rich text, else an empty rich text.
  LNSTATUS GetDetailedDescription(LNRichText* description) const;
  // "RequiredAttendees" and "OptionalAttendees".
  LNText GetRequiredAttendees() const;
  LNText GetOptionalAttendees() const;
};
