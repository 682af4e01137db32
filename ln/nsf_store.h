// Read access to one NSF store: a SQLite file opened read-only, with one
// prepared statement per query (parameters always bound, never spliced into
// SQL). The LN classes reach the file only through this class.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ln/ln_datetime.h"
#include "ln/ln_ids.h"
#include "ln/ln_item.h"
#include "ln/ln_status.h"
#include "ln/store_checksum.h"

namespace ln {

// Note classes (notes.note_class).
constexpr int kNoteClassDocument = 1;
constexpr int kNoteClassView = 2;
constexpr int kNoteClassForm = 3;

// Note flags (notes.flags).
constexpr uint32_t kNoteSigned = 1;
constexpr uint32_t kNoteEncrypted = 2;
constexpr uint32_t kNoteCannotDecrypt = 4;
constexpr uint32_t kNoteHasLinks = 8;
constexpr uint32_t kNoteFaultOpen = 16;
constexpr uint32_t kNoteFaultRead = 32;

struct DatabaseInfo {
  std::string Title;
  LNReplicaID Replica;
};

struct NoteRow {
  NOTEID NoteId = 0;
  int NoteClass = 0;
  LNUniversalID Unid;
  std::string Form;
  LNDatetime Created;
  LNDatetime Modified;
  uint32_t Flags = 0;
  int32_t AttachmentCount = 0;
  // Not 0 when the note's rows failed their check (a checksum mismatch, a
  // missing row, a read error): the status its readers raise. The other
  // fields are then not to be trusted.
  LNSTATUS Damage = LNNOERROR;
};

struct ItemRow {
  std::string Name;
  LNITEMTYPE Type = 0;
  LNITEMFLAGS Flags = 0;
  bool Sealed = false;
  uint64_t ValueSize = 0;
  bool Inline = true;
  std::string_view Value;  // when Inline: in its NoteItems' Values
  int64_t BlobId = 0;      // when not
  // ItemValueChecksum of the value; none in a store built before stores
  // kept checksums.
  std::optional<uint32_t> Checksum;
};

// A note's item rows; their inline values lie in one buffer, one
// allocation per note instead of one per item. Moving it keeps the rows'
// values valid; it is not copied.
struct NoteItems {
  std::vector<ItemRow> Rows;
  std::unique_ptr<char[]> Values;

  std::vector<ItemRow>::const_iterator begin() const { return Rows.begin(); }
  std::vector<ItemRow>::const_iterator end() const { return Rows.end(); }
  size_t size() const { return Rows.size(); }
};

struct AttachmentRow {
  std::string Name;
  uint64_t Size = 0;
  bool FaultDetach = false;
  int64_t BlobId = 0;
  std::optional<uint32_t> Checksum;  // of the content, as for items
};

struct ViewRow {
  NOTEID NoteId = 0;
  int64_t Position = 0;
  std::string Name;
  bool Folder = false;
  int32_t Type = 0;
  int32_t EntryCount = 0;
  bool FaultOpen = false;
  int64_t FaultEntry = -1;  // the entry that cannot be taken, -1 for none
  LNUniversalID Unid;
};

struct ViewEntryRow {
  NOTEID NoteId = 0;  // 0: not bound to a document
  bool Unread = false;
};

struct FormFieldRow {
  std::string Name;
  int32_t Type = 0;
};

class NsfStore {
 public:
  // Opens the store at `path`. Returns 0 and sets `store`, or the status
  // that says what the file is. Reads only the file's first 100 bytes and
  // the database row, whatever the store's size.
  // A store that keeps whole-note checksums also has its catalogue checked
  // (every view and its checksum present, the small tables' pages sound);
  // without `check_catalogue` that is left to the caller (the full check,
  // which reports it instead of refusing the store).
  static LNSTATUS Open(const std::string& path, std::shared_ptr<NsfStore>* store,
                       bool check_catalogue = true);

  ~NsfStore();
  NsfStore(const NsfStore&) = delete;
  NsfStore& operator=(const NsfStore&) = delete;

  const DatabaseInfo& Info() const { return info_; }
  // Whether the store keeps a checksum over each note's and each view's
  // rows; a store built before stores kept them is read unverified.
  bool Verifiable() const { return verifiable_; }
  // The cheap check of the catalogue made on opening: 0, or
  // LNERR_DAMAGED_DATABASE / LNERR_FILE_READ.
  LNSTATUS CheckCatalogue();

  // The reads below raise LNError(LNERR_DAMAGED_DATABASE) or
  // LNError(LNERR_FILE_READ) when the file turns out damaged.

  // False when there is no note of that ID. The last note read is kept, as
  // readers take a document again right after the folder export took it.
  // In a verifiable store the note's rows (its row, items, attachments) are
  // read and checked against their checksum here; a note that fails sets
  // row->Damage instead of raising, and one whose row is missing while its
  // checksum is there is found, damaged.
  bool ReadNote(NOTEID note_id, NoteRow* row);
  // The ID of the note with that universal ID; false when there is none.
  bool FindNote(const LNUniversalID& unid, NOTEID* note_id);
  // The IDs of every document made with the form named `form` (exact
  // comparison), in note ID order.
  std::vector<NOTEID> FindDocumentsOfForm(const std::string& form);
  NoteItems ReadItems(NOTEID note_id);
  std::string ReadBlob(int64_t blob_id);
  // Streams an attachment's content into a new file at `path`;
  // LNERR_FILE_CREATE when the file cannot be written. Content that does not
  // match the row's size or checksum raises LNError(LNERR_DAMAGED_DATABASE)
  // or LNError(LNERR_CHECKSUM_MISMATCH). The partial file is removed.
  LNSTATUS CopyAttachmentToFile(const AttachmentRow& attachment, const std::string& path);
  // The attachment's bytes into `bytes`, read from the store directly, with
  // the same checks as CopyAttachmentToFile.
  void ReadAttachmentBytes(const AttachmentRow& attachment, std::string& bytes);
  // The attachment's bytes straight into `out`, which holds attachment.Size
  // bytes, with the same checks (on a failure `out` holds no whole file).
  void ReadAttachmentInto(const AttachmentRow& attachment, char* out);
  // The attachment's bytes handed to `put` a piece at a time as they are
  // read, with the same checks (a checksum mismatch after the last piece).
  void ReadAttachmentPieces(const AttachmentRow& attachment,
                            const std::function<void(const char*, size_t)>& put);
  std::vector<AttachmentRow> ReadAttachments(NOTEID note_id);
  // Every view and folder, in database order; read once, then kept.
  const std::vector<ViewRow>& Views();
  // False when the view has no entry at `position`.
  bool ReadViewEntry(NOTEID view_id, int32_t position, NOTEID* note_id, bool* unread);
  // Every entry of a view of a verifiable store, checked with the view's
  // row and note against their checksums: 0, or LNERR_VIEW_DAMAGED.
  LNSTATUS ReadCheckedEntries(const ViewRow& view, std::vector<ViewEntryRow>* entries);

  // For the full check: the IDs of every note and every view the store
  // holds a row or a checksum for, and SQLite's own integrity check of
  // every page (its first `limit` complaints; none when sound).
  std::vector<NOTEID> StoredNoteIds();
  std::vector<NOTEID> StoredViewIds();
  std::vector<std::string> IntegrityProblems(int limit);
  // The note of the form named `name` (exact comparison); false when there
  // is none. Forms and their fields are read once and kept (for the first
  // kFormsKept names asked for), since every document asks for its form.
  bool FindForm(const std::string& name, NoteRow* form);
  std::vector<FormFieldRow> ReadFormFields(NOTEID form_id);
  static constexpr size_t kFormsKept = 256;

 private:
  // Hands the attachment's bytes to `put` a chunk at a time, then checks
  // their checksum. False when `put` refused a chunk.
  bool ReadAttachmentChunks(const AttachmentRow& attachment,
                            const std::function<bool(const char*, size_t)>& put);
  // The reading behind the others: each piece is read to where `where` says
  // (given its offset and size), checked, and handed to `put`.
  bool ReadAttachmentTo(const AttachmentRow& attachment,
                        const std::function<char*(size_t offset, size_t n)>& where,
                        const std::function<bool(const char*, size_t)>& put);

  class Statement;
  NsfStore() = default;
  LNSTATUS Prepare();
  // ReadNote without the kept note; the caller holds mutex_.
  // `sum`, when given, gets the row's fields.
  bool ReadNoteRow(NOTEID note_id, NoteRow* row, RowChecksum* sum = nullptr);
  // ReadNote's checked read of one note with its item and attachment rows;
  // the caller holds mutex_.
  bool ReadCheckedNote(NOTEID note_id, NoteRow* row, NoteItems* items,
                       std::vector<AttachmentRow>* attachments);
  NoteItems ReadItemRows(NOTEID note_id, RowChecksum* sum);
  std::vector<AttachmentRow> ReadAttachmentRows(NOTEID note_id, RowChecksum* sum);
  std::optional<uint32_t> StoredChecksum(int statement, NOTEID id);
  std::vector<NOTEID> ReadIds(const char* sql);
  [[noreturn]] void Fail(int rc) const;

  sqlite3* db_ = nullptr;
  // Every use of db_ and its statements after Open holds this lock, so the
  // connection is opened without SQLite's own mutex, which would otherwise
  // be taken again for every column read.
  std::mutex mutex_;
  DatabaseInfo info_;
  std::vector<std::unique_ptr<Statement>> statements_;
  std::once_flag views_once_;
  std::vector<ViewRow> views_;
  bool verifiable_ = false;
  // Each view's row fields as its checksum begins, from Views().
  std::unordered_map<NOTEID, RowChecksum> view_row_sums_;
  bool have_last_note_ = false;
  NoteRow last_note_;
  // The checked rows of the last note, handed to its first item and
  // attachment reads (kept when last_rows_kept_, until taken).
  bool last_rows_kept_ = false;
  bool last_items_taken_ = false;
  bool last_attachments_taken_ = false;
  NoteItems last_items_;
  // The values of the note being read, gathered before they get a buffer
  // of their size; kept for the next note.
  std::string gathered_values_;
  std::vector<size_t> value_offsets_;
  std::vector<AttachmentRow> last_attachments_;
  std::unordered_map<std::string, std::optional<NoteRow>> forms_;  // name -> its note, if any
  std::unordered_map<NOTEID, std::vector<FormFieldRow>> form_fields_;
};

// The percent-encoded "file:" URI SQLite opens `path` by, read-only and
// immutable (a store never changes while it is read: mkdb replaces a store
// by renaming a new file over it).
std::string StoreUri(const std::string& path);

}  // namespace ln
