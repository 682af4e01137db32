/*
 * Reads an NSF store, a read-only SQLite database, for the Notes classes. Opening checks the file
 * header before SQLite sees the file, then prepares one long-lived statement per query in
 * statements_. Notes, items, attachments, views and forms are read through those statements under
 * mutex_. In a store whose tables carry checksums, each note and view is summed again from its raw
 * columns with RowChecksum and compared with the stored value, so damage surfaces as
 * LNERR_NOTE_DAMAGED, LNERR_VIEW_DAMAGED or a raised LNError rather than as absent data. The last
 * note's checked rows are kept for one hand-over, forms are cached up to kFormsKept and the view
 * list is read once.
 */
#include "ln/nsf_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ln/nsf_format.h"
#include "ln/store_checksum.h"

namespace ln {

// Owns one prepared statement and finalizes it when destroyed; a statement that failed to prepare
// holds null.
class NsfStore::Statement {
 public:
  // `rc`, when given, gets SQLite's result; without it a statement that
  // cannot be prepared is null.
  Statement(sqlite3* db, const char* sql, int* rc) {
    // Statements prepared with an `rc` are the long-lived ones kept in statements_, so they get
    // SQLite's persistent hint. One-off queries such as ReadIds and IntegrityProblems pass null.
    const int result =
        sqlite3_prepare_v3(db, sql, -1, rc ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
    if (rc) *rc = result;
  }
  // sqlite3_finalize accepts null, so a failed prepare needs no special case here.
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// Indexes into both kSql and statements_, so all three must keep the same order.
enum StatementId {
  kInfo,
  kNote,
  kItems,
  kBlob,
  kAttachments,
  kViews,
  kEntry,
  kFormByName,
  kFormFields,
  kNoteByUnid,
  kNotesOfForm,
  kViewEntries,
  // Only in a verifiable store:
  kNoteChecksum,
  kViewChecksum,
  kStatementCount
};

// The methods below read these columns by position, so reordering a query means changing its
// reader too. The subquery in kItems (column 7) checks that an out-of-line value's blob exists and
// has the recorded size. WithoutChecksum rewrites the checksum column to NULL for stores that lack
// it.
const char* const kSql[kStatementCount] = {
    "SELECT title, replica_first, replica_second FROM database_info WHERE id = 1",
    "SELECT note_class, unid, form, created, modified, flags, attachment_count "
    "FROM notes WHERE note_id = ?1",
    "SELECT name, type, flags, sealed, value_size, value, blob_id, "
    "(SELECT length(bytes) FROM blobs WHERE blobs.blob_id = items.blob_id), seq, checksum "
    "FROM items WHERE note_id = ?1 ORDER BY seq",
    "SELECT bytes FROM blobs WHERE blob_id = ?1",
    "SELECT name, size, fault, blob_id, seq, checksum FROM attachments WHERE note_id = ?1 ORDER BY "
    "seq",
    "SELECT v.note_id, v.name, v.is_folder, v.view_type, v.entry_count, v.fault_open, "
    "v.fault_entry, n.unid, v.position FROM views v JOIN notes n ON n.note_id = v.note_id "
    "ORDER BY v.position",
    "SELECT note_id, unread FROM view_entries WHERE view_id = ?1 AND position = ?2",
    "SELECT note_id FROM forms WHERE name = ?1",
    "SELECT name, field_type FROM form_fields WHERE form_id = ?1 ORDER BY position",
    "SELECT note_id FROM notes WHERE unid = ?1",
    "SELECT note_id FROM notes WHERE form = ?1 AND note_class = ?2 ORDER BY note_id",
    "SELECT position, note_id, unread FROM view_entries WHERE view_id = ?1 ORDER BY position",
    "SELECT checksum FROM note_checksums WHERE note_id = ?1",
    "SELECT checksum FROM view_checksums WHERE view_id = ?1",
};

// Resets a statement when a query is done with it, however it ends.
class Query {
 public:
  explicit Query(sqlite3_stmt* stmt) : stmt_(stmt) {}
  // Resetting returns the cached statement to its start and clearing drops its bound values, so
  // the next use begins fresh even after an exception.
  ~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  sqlite3_stmt* operator*() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// NULL reads as an empty string. The length comes from sqlite3_column_bytes, so embedded zero
// bytes are kept.
std::string ColumnText(sqlite3_stmt* s, int i) {
  const unsigned char* p = sqlite3_column_text(s, i);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s, i))
           : std::string();
}

// A NULL or empty blob gives an empty string.
std::string ColumnBlob(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  return p ? std::string(static_cast<const char*>(p), sqlite3_column_bytes(s, i)) : std::string();
}

// A checksum column: none when NULL; a value that is no 32-bit checksum is
// damage.
std::optional<uint32_t> ColumnChecksum(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  const int64_t value = sqlite3_column_int64(s, i);
  // Anything but an integer from 0 to 0xFFFFFFFF raises LNERR_DAMAGED_DATABASE.
  if (sqlite3_column_type(s, i) != SQLITE_INTEGER || value < 0 || value > 0xFFFFFFFFLL)
    throw LNError(LNERR_DAMAGED_DATABASE);
  return static_cast<uint32_t>(value);
}

// A blob or text column's bytes where SQLite holds them: valid until the
// statement steps on.
std::string_view ColumnBytes(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  return p ? std::string_view(static_cast<const char*>(p),
                              static_cast<size_t>(sqlite3_column_bytes(s, i)))
           : std::string_view();
}

// Text counterpart of ColumnBytes, valid for the same span; it reads the form column as text.
std::string_view ColumnTextBytes(sqlite3_stmt* s, int i) {
  const unsigned char* p = sqlite3_column_text(s, i);
  return p ? std::string_view(reinterpret_cast<const char*>(p),
                              static_cast<size_t>(sqlite3_column_bytes(s, i)))
           : std::string_view();
}

// A NULL column reaches FromRawValue as zero bytes.
LNDatetime ColumnTime(sqlite3_stmt* s, int i) {
  const std::string_view raw = ColumnBytes(s, i);
  return LNDatetime::FromRawValue(raw.data(), raw.size());
}

// SQLite's header fields are big-endian, unlike the store's value encodings.
uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Closes a file descriptor when the checks are done.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // Lets CheckHeader return from any branch without leaking the descriptor.
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// What the first bytes of a file say about it.
LNSTATUS CheckHeader(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means some component of the path is not a directory, so the file cannot exist there.
    if (errno == ENOENT || errno == ENOTDIR) return LNERR_FILE_NOT_FOUND;
    if (errno == EACCES) return LNERR_FILE_NO_ACCESS;
    return LNERR_FILE_READ;
  }
  if (S_ISDIR(st.st_mode)) return LNERR_FILE_IS_DIRECTORY;
  // A pipe or device would block or never end: refuse before opening it.
  if (!S_ISREG(st.st_mode)) return LNERR_NOT_A_FILE;
  // Opened only to learn whether the file can be read and to read its header; O_CLOEXEC keeps the
  // descriptor out of child processes.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return errno == EACCES || errno == EPERM ? LNERR_FILE_NO_ACCESS : LNERR_FILE_READ;
  // Checked after the open, so an empty file that cannot be opened reports its access status
  // instead.
  if (st.st_size == 0) return LNERR_FILE_EMPTY;

  unsigned char header[100];
  ssize_t got = ::pread(fd.get(), header, sizeof header, 0);
  if (got < 0) return LNERR_FILE_READ;
  // Tested before the length check, so a file shorter than 100 bytes that starts with these two
  // bytes still gets LNERR_DOMINO_DATABASE.
  if (got >= 2 && header[0] == 0x1A && header[1] == 0x00) return LNERR_DOMINO_DATABASE;
  // Anything shorter than SQLite's 100-byte header, or lacking its 16-byte magic string, is not a
  // database.
  if (got < static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, "SQLite format 3\0", 16) != 0)
    return LNERR_NOT_A_DATABASE;
  // Offsets 68 and 60 hold SQLite's application_id and user_version, which must equal
  // kApplicationId and kSchemaVersion.
  if (BigEndian32(header + 68) != format::kApplicationId) return LNERR_FOREIGN_SQLITE;
  if (BigEndian32(header + 60) != format::kSchemaVersion) return LNERR_UNKNOWN_VERSION;

  // The header's page count is trustworthy when its "valid-for" number
  // equals the change counter; a shorter file lost its tail.
  uint32_t page_size = (static_cast<uint32_t>(header[16]) << 8) | header[17];
  // SQLite writes a page size of 65536 as 1 in its 2-byte field.
  if (page_size == 1) page_size = 65536;
  // A page size must be a power of two of at least 512: 4096 & 4095 is 0, while 3000 & 2999 is
  // not.
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) return LNERR_DAMAGED_DATABASE;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // A file that is not a whole number of pages was cut short or padded.
  if (size % page_size != 0) return LNERR_DAMAGED_DATABASE;
  // Offset 92 is the version-valid-for number and 24 the change counter, and the page count at 28
  // is used only when they agree. With 4096-byte pages, a 40960-byte file and a count of 12, the
  // pages need 49152 bytes, so the file is damaged.
  if (BigEndian32(header + 92) == BigEndian32(header + 24)) {
    uint64_t pages = BigEndian32(header + 28);
    if (pages * page_size > size) return LNERR_DAMAGED_DATABASE;
  }
  return LNNOERROR;
}

}  // namespace

std::string StoreUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  // "file:" followed by a path that starts with "//" would name an authority.
  if (path.rfind("//", 0) == 0) uri.insert(5, "//");
  // immutable=1 tells SQLite the file cannot change, so it takes no locks and does no change
  // detection on it.
  uri += "?mode=ro&immutable=1";
  return uri;
}

namespace {

// SQLite keeps allocation statistics behind one process-wide mutex, which
// threads reading different stores at once would take for every
// allocation. Nothing here reads those statistics. Setting them off only
// works before SQLite's first use in the process; later it changes nothing.
void LeaveOutAllocationStatistics() {
  // A function-local static is initialized once, even when several threads arrive together, so
  // sqlite3_config runs at most once per process.
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}

}  // namespace

// Reports every failure as a returned status rather than raising: the header check, the open,
// statement preparation, the info row and the optional catalogue check. *store is set only when
// all of them pass.
LNSTATUS NsfStore::Open(const std::string& path, std::shared_ptr<NsfStore>* store,
                        bool check_catalogue) {
  // Cleared first, so every early return leaves the caller without a store.
  store->reset();
  if (LNSTATUS status = CheckHeader(path)) return status;
  // Done before sqlite3_open_v2, so the setting can still take effect if this is SQLite's first
  // use.
  LeaveOutAllocationStatistics();

  // On any early return below, opened is destroyed, and its destructor finalizes the prepared
  // statements and closes the handle.
  std::shared_ptr<NsfStore> opened(new NsfStore());
  // NOMUTEX drops SQLite's own locking of the connection; mutex_ orders this object's use of the
  // handle instead.
  int rc = sqlite3_open_v2(StoreUri(path).c_str(), &opened->db_,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN ? LNERR_FILE_READ : LNERR_DAMAGED_DATABASE;
  // Extended codes reach Fail and Prepare as values such as SQLITE_IOERR_READ (266), whose low
  // byte 10 is SQLITE_IOERR.
  sqlite3_extended_result_codes(opened->db_, 1);
  if (LNSTATUS status = opened->Prepare()) return status;

  Query q(opened->statements_[kInfo]->get());
  rc = sqlite3_step(*q);
  // A store without its single info row (id 1) is damaged.
  if (rc != SQLITE_ROW) return LNERR_DAMAGED_DATABASE;
  opened->info_.Title = ColumnText(*q, 0);
  opened->info_.Replica.First = static_cast<uint32_t>(sqlite3_column_int64(*q, 1));
  opened->info_.Replica.Second = static_cast<uint32_t>(sqlite3_column_int64(*q, 2));
  // The catalogue check needs the checksum tables, so an unverifiable store skips it.
  if (check_catalogue && opened->verifiable_)
    if (LNSTATUS status = opened->CheckCatalogue()) return status;
  *store = std::move(opened);
  return LNNOERROR;
}

namespace {

// A store built before stores kept checksums has no checksum columns (nor
// checksum tables); it is read as it is, without checks.
bool HasChecksumColumn(sqlite3* db, const char* table) {
  // Preparing alone proves that both the table and the column exist; the statement is never
  // stepped.
  const std::string sql = std::string("SELECT checksum FROM ") + table;
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  sqlite3_finalize(stmt);
  return rc == SQLITE_OK;
}

// `sql` with its checksum column read as NULL.
std::string WithoutChecksum(const char* sql) {
  std::string text = sql;
  // Finds ", checksum " (11 bytes) in the kItems and kAttachments SQL. "seq, checksum FROM"
  // becomes "seq, NULL FROM", so column 9 or 5 still exists and reads NULL.
  const size_t at = text.find(", checksum ");
  if (at != std::string::npos) text.replace(at, 11, ", NULL ");
  return text;
}

}  // namespace

// Fills statements_ in StatementId order. A store is verifiable only when items and attachments
// both have checksum columns and both checksum tables exist.
LNSTATUS NsfStore::Prepare() {
  const bool item_checksums = HasChecksumColumn(db_, "items");
  const bool attachment_checksums = HasChecksumColumn(db_, "attachments");
  verifiable_ = item_checksums && attachment_checksums &&
                HasChecksumColumn(db_, "note_checksums") &&
                HasChecksumColumn(db_, "view_checksums");
  for (int i = 0; i < kStatementCount; ++i) {
    if (i >= kNoteChecksum && !verifiable_) {
      // A null placeholder keeps the later indexes aligned with StatementId.
      statements_.push_back(nullptr);
      continue;
    }
    int rc = SQLITE_OK;
    std::string sql = kSql[i];
    // A store with only one of the two checksum columns still reads that column, though the store
    // is not verifiable.
    if ((i == kItems && !item_checksums) || (i == kAttachments && !attachment_checksums))
      sql = WithoutChecksum(kSql[i]);
    auto stmt = std::make_unique<Statement>(db_, sql.c_str(), &rc);
    // A store whose tables cannot be read (a missing table, a damaged
    // schema page) is damaged.
    if (rc != SQLITE_OK)
      return (rc & 0xFF) == SQLITE_IOERR ? LNERR_FILE_READ : LNERR_DAMAGED_DATABASE;
    statements_.push_back(std::move(stmt));
  }
  return LNNOERROR;
}

// Statements are finalized before the handle is closed, because sqlite3_close will not close a
// connection that still has unfinalized statements.
NsfStore::~NsfStore() {
  statements_.clear();
  if (db_) sqlite3_close(db_);
}

// Always throws. I/O errors keep their own status, so callers can tell a failed read from damage.
void NsfStore::Fail(int rc) const {
  throw LNError((rc & 0xFF) == SQLITE_IOERR ? LNERR_FILE_READ : LNERR_DAMAGED_DATABASE);
}

// A one-note cache: asking again for the last note returns its row without a query. Its checked
// items and attachments are kept only for a verifiable, undamaged note, for ReadItems and
// ReadAttachments to take once each.
bool NsfStore::ReadNote(NOTEID note_id, NoteRow* row) {
  std::lock_guard lock(mutex_);
  if (have_last_note_ && last_note_.NoteId == note_id) {
    *row = last_note_;
    return true;
  }
  // Cleared before reading, so a throw or a missing note leaves no stale cache behind.
  have_last_note_ = false;
  last_rows_kept_ = false;
  if (!ReadCheckedNote(note_id, row, &last_items_, &last_attachments_)) return false;
  last_note_ = *row;
  have_last_note_ = true;
  last_rows_kept_ = verifiable_ && row->Damage == LNNOERROR;
  last_items_taken_ = false;
  last_attachments_taken_ = false;
  return true;
}

// Without checksums this is a plain row read. With them, it returns false only when neither the
// row nor its stored checksum exists. Otherwise it returns true and sets Damage for a missing
// half, a sum of row, items and attachments that differs from the stored one, or a failed read.
bool NsfStore::ReadCheckedNote(NOTEID note_id, NoteRow* row, NoteItems* items,
                               std::vector<AttachmentRow>* attachments) {
  if (!verifiable_) return ReadNoteRow(note_id, row);
  *row = NoteRow();
  *items = NoteItems();
  attachments->clear();
  try {
    RowChecksum sum;
    const bool found = ReadNoteRow(note_id, row, &sum);
    const std::optional<uint32_t> stored = StoredChecksum(kNoteChecksum, note_id);
    if (!found && !stored) return false;
    // A note whose row is gone while its checksum is there is damaged, as
    // is one whose rows do not give their checksum.
    if (found) {
      *items = ReadItemRows(note_id, &sum);
      // The row's count is covered by the checksum: a note without
      // attachments costs no query for them.
      if (row->AttachmentCount != 0) *attachments = ReadAttachmentRows(note_id, &sum);
    }
    if (!found || !stored || *stored != sum.Value()) row->Damage = LNERR_NOTE_DAMAGED;
  } catch (const LNError& error) {
    // Read failures keep LNERR_FILE_READ; any other raised error, such as a UNID that will not
    // decode, becomes note damage.
    row->Damage = error.GetStatus() == LNERR_FILE_READ ? LNERR_FILE_READ : LNERR_NOTE_DAMAGED;
  }
  // Set after the try, so a damaged note still carries the ID that was asked for.
  row->NoteId = note_id;
  // A damaged note hands out no items or attachments, even ones read before the fault.
  if (row->Damage) {
    *items = NoteItems();
    attachments->clear();
  }
  return true;
}

// No row means no checksum; a row whose checksum is NULL raises LNERR_DAMAGED_DATABASE.
std::optional<uint32_t> NsfStore::StoredChecksum(int statement, NOTEID id) {
  Query q(statements_[statement]->get());
  sqlite3_bind_int64(*q, 1, id);
  const int rc = sqlite3_step(*q);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) Fail(rc);
  const std::optional<uint32_t> value = ColumnChecksum(*q, 0);
  if (!value) throw LNError(LNERR_DAMAGED_DATABASE);
  return value;
}

// Returns false when there is no row. The sum is taken over the raw column bytes before any
// decoding.
bool NsfStore::ReadNoteRow(NOTEID note_id, NoteRow* row, RowChecksum* sum) {
  Query q(statements_[kNote]->get());
  sqlite3_bind_int64(*q, 1, note_id);
  int rc = sqlite3_step(*q);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) Fail(rc);
  // Fields enter the sum in a fixed order: ID, class, UNID, form, created, modified, flags,
  // attachment count.
  if (sum)
    sum->Row(RowChecksum::kNoteRow)
        .Int(note_id)
        .Int(sqlite3_column_int64(*q, 0))
        .Bytes(ColumnBytes(*q, 1))
        .Bytes(ColumnTextBytes(*q, 2))
        .Bytes(ColumnBytes(*q, 3))
        .Bytes(ColumnBytes(*q, 4))
        .Int(sqlite3_column_int64(*q, 5))
        .Int(sqlite3_column_int64(*q, 6));
  row->NoteId = note_id;
  row->NoteClass = sqlite3_column_int(*q, 0);
  // A UNID shorter than 16 bytes raises LNERR_ITEM_VALUE_DAMAGED.
  row->Unid = format::DecodeUniversalID(ColumnBytes(*q, 1));
  row->Form.assign(ColumnTextBytes(*q, 2));
  row->Created = ColumnTime(*q, 3);
  row->Modified = ColumnTime(*q, 4);
  row->Flags = static_cast<uint32_t>(sqlite3_column_int64(*q, 5));
  row->AttachmentCount = sqlite3_column_int(*q, 6);
  return true;
}

// Looks up a note by the 16-byte encoding of its UNID; false when none matches.
bool NsfStore::FindNote(const LNUniversalID& unid, NOTEID* note_id) {
  std::lock_guard lock(mutex_);
  Query q(statements_[kNoteByUnid]->get());
  const std::string key = format::EncodeUniversalID(unid);
  sqlite3_bind_blob(*q, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(*q);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) Fail(rc);
  *note_id = static_cast<NOTEID>(sqlite3_column_int64(*q, 0));
  return true;
}

// Only documents (kNoteClassDocument) whose form name matches exactly, in note ID order.
std::vector<NOTEID> NsfStore::FindDocumentsOfForm(const std::string& form) {
  std::lock_guard lock(mutex_);
  Query q(statements_[kNotesOfForm]->get());
  sqlite3_bind_text(*q, 1, form.data(), static_cast<int>(form.size()), SQLITE_STATIC);
  sqlite3_bind_int(*q, 2, kNoteClassDocument);
  std::vector<NOTEID> note_ids;
  int rc;
  while ((rc = sqlite3_step(*q)) == SQLITE_ROW)
    note_ids.push_back(static_cast<NOTEID>(sqlite3_column_int64(*q, 0)));
  if (rc != SQLITE_DONE) Fail(rc);
  return note_ids;
}

// Hands over the cached checked items once. A second call, another note, or a store with no kept
// rows reads them again without summing them.
NoteItems NsfStore::ReadItems(NOTEID note_id) {
  std::lock_guard lock(mutex_);
  // The checked rows are handed over, not copied: a note's items are asked
  // for once per reading of the note, and a second ask reads them again.
  if (last_rows_kept_ && last_note_.NoteId == note_id && !last_items_taken_) {
    last_items_taken_ = true;
    return std::move(last_items_);
  }
  return ReadItemRows(note_id, nullptr);
}

// Reads the note's item rows in seq order. Inline values are copied into one buffer owned by the
// returned NoteItems, with each item's Value pointing at its part; larger values keep only their
// BlobId. With `sum`, each row's raw columns are added to the note's checksum.
NoteItems NsfStore::ReadItemRows(NOTEID note_id, RowChecksum* sum) {
  Query q(statements_[kItems]->get());
  sqlite3_bind_int64(*q, 1, note_id);
  NoteItems note_items;
  std::vector<ItemRow>& items = note_items.Rows;
  // The inline values are gathered, each at its offset, and then copied
  // into one buffer of their size.
  gathered_values_.clear();
  // gathered_values_ and value_offsets_ are members reused from call to call; every caller holds
  // mutex_ while this runs.
  std::vector<size_t>& offsets = value_offsets_;
  offsets.clear();
  int rc;
  while ((rc = sqlite3_step(*q)) == SQLITE_ROW) {
    ItemRow row;
    row.Name = ColumnText(*q, 0);
    row.Type = static_cast<LNITEMTYPE>(sqlite3_column_int(*q, 1));
    row.Flags = static_cast<LNITEMFLAGS>(sqlite3_column_int64(*q, 2));
    row.Sealed = sqlite3_column_int(*q, 3) != 0;
    // A size that does not match the bytes behind it is damage, caught here
    // so that no caller sizes a buffer from it.
    const int64_t value_size = sqlite3_column_int64(*q, 4);
    // A negative size is damage, caught before it is cast to unsigned.
    if (value_size < 0) throw LNError(LNERR_DAMAGED_DATABASE);
    row.ValueSize = static_cast<uint64_t>(value_size);
    row.Inline = sqlite3_column_type(*q, 5) != SQLITE_NULL;
    if (row.Inline) {
      const void* value = sqlite3_column_blob(*q, 5);
      const size_t size = static_cast<size_t>(sqlite3_column_bytes(*q, 5));
      // A value_size of 10 with 9 inline bytes, for example, is damage.
      if (size != row.ValueSize) throw LNError(LNERR_DAMAGED_DATABASE);
      // Offsets are kept rather than pointers, because appending may move the gathering buffer.
      offsets.push_back(gathered_values_.size());
      gathered_values_.append(static_cast<const char*>(value), size);
    } else {
      row.BlobId = sqlite3_column_int64(*q, 6);
      // The blob subquery must find a blob of exactly value_size bytes; a missing blob reads as
      // NULL.
      if (sqlite3_column_type(*q, 7) == SQLITE_NULL || sqlite3_column_int64(*q, 7) != value_size)
        throw LNError(LNERR_DAMAGED_DATABASE);
    }
    row.Checksum = ColumnChecksum(*q, 9);
    if (sum) {
      // seq goes in first; the blob ID is summed only for out-of-line values and as NULL
      // otherwise.
      sum->Row(RowChecksum::kItemRow)
          .Int(sqlite3_column_int64(*q, 8))
          .Bytes(row.Name)
          .Int(sqlite3_column_int64(*q, 1))
          .Int(sqlite3_column_int64(*q, 2))
          .Int(sqlite3_column_int64(*q, 3))
          .Int(value_size)
          .IntOrNull(row.Inline ? std::nullopt : std::optional<int64_t>(row.BlobId))
          .IntOrNull(row.Checksum);
    }
    items.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) Fail(rc);
  // With no inline values, Values stays empty and no item points into it.
  if (!gathered_values_.empty()) {
    note_items.Values.reset(new char[gathered_values_.size()]);
    std::memcpy(note_items.Values.get(), gathered_values_.data(), gathered_values_.size());
  }
  // Views are made only after the final copy. Inline values of 3 and 5 bytes get offsets 0 and 3
  // in an 8-byte buffer, and stay valid while the NoteItems' Values buffer lives.
  size_t next = 0;
  for (ItemRow& item : items)
    if (item.Inline) {
      item.Value = std::string_view(note_items.Values.get() + offsets[next++],
                                    static_cast<size_t>(item.ValueSize));
    }
  // A large note's values are not kept for the next.
  if (gathered_values_.capacity() > (1u << 20)) std::string().swap(gathered_values_);
  return note_items;
}

// A missing blob is damage, because an item row names it. The whole value is copied out.
std::string NsfStore::ReadBlob(int64_t blob_id) {
  std::lock_guard lock(mutex_);
  Query q(statements_[kBlob]->get());
  sqlite3_bind_int64(*q, 1, blob_id);
  int rc = sqlite3_step(*q);
  if (rc == SQLITE_DONE) throw LNError(LNERR_DAMAGED_DATABASE);
  if (rc != SQLITE_ROW) Fail(rc);
  return ColumnBlob(*q, 0);
}

// Streams the attachment through one 64 KiB buffer that every piece reuses. When put returns false
// the read ends early and false is returned.
bool NsfStore::ReadAttachmentChunks(const AttachmentRow& attachment,
                                    const std::function<bool(const char*, size_t)>& put) {
  std::vector<char> chunk(1 << 16);
  return ReadAttachmentTo(
      attachment, [&](size_t, size_t) { return chunk.data(); }, put);
}

// Reads straight into `out`, each piece at its own offset; `out` must hold attachment.Size bytes.
void NsfStore::ReadAttachmentInto(const AttachmentRow& attachment, char* out) {
  ReadAttachmentTo(
      attachment, [out](size_t offset, size_t) { return out + offset; },
      [](const char*, size_t) { return true; });
}

// Adapts a callback that has no way to stop: every piece is taken.
void NsfStore::ReadAttachmentPieces(const AttachmentRow& attachment,
                                    const std::function<void(const char*, size_t)>& put) {
  ReadAttachmentChunks(attachment, [&put](const char* bytes, size_t n) {
    put(bytes, n);
    return true;
  });
}

// Opens the attachment's blob read-only, checks its length against the row, then reads 64 KiB
// pieces into memory given by `where` and passes each to `put`. The checksum is compared only
// after every piece was read; a stop by put returns false before that comparison.
bool NsfStore::ReadAttachmentTo(const AttachmentRow& attachment,
                                const std::function<char*(size_t offset, size_t n)>& where,
                                const std::function<bool(const char*, size_t)>& put) {
  std::lock_guard lock(mutex_);
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db_, "main", "blobs", "bytes", attachment.BlobId, 0, &blob);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob);
    Fail(rc);
  }
  struct BlobCloser {
    sqlite3_blob* b;
    ~BlobCloser() { sqlite3_blob_close(b); }
  } closer{blob};
  const int size = sqlite3_blob_bytes(blob);
  // Checked before any byte is read, so a buffer sized from attachment.Size is never overrun.
  if (static_cast<uint64_t>(size) != attachment.Size) throw LNError(LNERR_DAMAGED_DATABASE);

  // 64 KiB pieces: each is checked while it is still in the cache.
  constexpr int kPiece = 1 << 16;
  StoreChecksum checksum;
  // 150000 bytes, for example, are read as 65536, 65536 and 18928.
  for (int offset = 0; offset < size;) {
    const int n = std::min(kPiece, size - offset);
    char* piece = where(static_cast<size_t>(offset), static_cast<size_t>(n));
    rc = sqlite3_blob_read(blob, piece, n, offset);
    if (rc != SQLITE_OK) Fail(rc);
    checksum.Update(piece, static_cast<size_t>(n));
    if (!put(piece, static_cast<size_t>(n))) return false;
    offset += n;
  }
  // Checked once every byte was read.
  if (attachment.Checksum && *attachment.Checksum != checksum.Value())
    throw LNError(LNERR_CHECKSUM_MISMATCH);
  return true;
}

// Writes the attachment to a new file at `path` and returns LNERR_FILE_CREATE when the file cannot
// be created, written or closed. Read errors and checksum mismatches are raised.
LNSTATUS NsfStore::CopyAttachmentToFile(const AttachmentRow& attachment, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return LNERR_FILE_CREATE;
  // No file whose bytes are not the attachment's is left behind.
  struct PartialFile {
    std::FILE* file;
    const std::string& path;
    bool keep = false;
    ~PartialFile() {
      if (file) std::fclose(file);
      if (!keep) std::remove(path.c_str());
    }
  } partial{out, path};
  // A short fwrite stops the copy.
  const bool copied = ReadAttachmentChunks(attachment, [out](const char* bytes, size_t n) {
    return std::fwrite(bytes, 1, n, out) == n;
  });
  // Taken from the guard before closing, so the file is closed only once; the guard still removes
  // it unless keep is set.
  partial.file = nullptr;
  // fclose can fail when buffered bytes cannot be written, so its result counts as part of the
  // copy.
  if (std::fclose(out) != 0 || !copied) return LNERR_FILE_CREATE;
  partial.keep = true;
  return LNNOERROR;
}

// The string is sized to the attachment first and then filled in place.
void NsfStore::ReadAttachmentBytes(const AttachmentRow& attachment, std::string& bytes) {
  bytes.clear();
  bytes.resize(static_cast<size_t>(attachment.Size));
  ReadAttachmentInto(attachment, bytes.data());
}

// The same one-time hand-over as ReadItems, for attachment rows.
std::vector<AttachmentRow> NsfStore::ReadAttachments(NOTEID note_id) {
  std::lock_guard lock(mutex_);
  if (last_rows_kept_ && last_note_.NoteId == note_id && !last_attachments_taken_) {
    last_attachments_taken_ = true;
    return std::move(last_attachments_);
  }
  return ReadAttachmentRows(note_id, nullptr);
}

// Attachment rows in seq order. With `sum`, each row's seq, name, size, fault flag, blob ID and
// checksum are added in that order.
std::vector<AttachmentRow> NsfStore::ReadAttachmentRows(NOTEID note_id, RowChecksum* sum) {
  Query q(statements_[kAttachments]->get());
  sqlite3_bind_int64(*q, 1, note_id);
  std::vector<AttachmentRow> rows;
  int rc;
  while ((rc = sqlite3_step(*q)) == SQLITE_ROW) {
    AttachmentRow row;
    row.Name = ColumnText(*q, 0);
    row.Size = static_cast<uint64_t>(sqlite3_column_int64(*q, 1));
    row.FaultDetach = sqlite3_column_int(*q, 2) != 0;
    row.BlobId = sqlite3_column_int64(*q, 3);
    row.Checksum = ColumnChecksum(*q, 5);
    if (sum) {
      sum->Row(RowChecksum::kAttachmentRow)
          .Int(sqlite3_column_int64(*q, 4))
          .Bytes(row.Name)
          .Int(sqlite3_column_int64(*q, 1))
          .Int(sqlite3_column_int64(*q, 2))
          .Int(row.BlobId)
          .IntOrNull(row.Checksum);
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) Fail(rc);
  return rows;
}

// Reads the view rows once, in position order, and keeps them for the store's lifetime. If the
// read throws, the once-flag stays unset and the next call tries again. On a verifiable store it
// also starts each view's checksum from its row, for ReadCheckedEntries to continue.
const std::vector<ViewRow>& NsfStore::Views() {
  std::call_once(views_once_, [this] {
    std::lock_guard lock(mutex_);
    view_row_sums_.clear();
    Query q(statements_[kViews]->get());
    std::vector<ViewRow> rows;
    int rc;
    while ((rc = sqlite3_step(*q)) == SQLITE_ROW) {
      ViewRow row;
      row.NoteId = static_cast<NOTEID>(sqlite3_column_int64(*q, 0));
      row.Name = ColumnText(*q, 1);
      row.Folder = sqlite3_column_int(*q, 2) != 0;
      row.Type = sqlite3_column_int(*q, 3);
      row.EntryCount = sqlite3_column_int(*q, 4);
      row.FaultOpen = sqlite3_column_int(*q, 5) != 0;
      // A NULL fault entry is kept as -1 and summed as NULL.
      row.FaultEntry = sqlite3_column_type(*q, 6) == SQLITE_NULL ? -1 : sqlite3_column_int64(*q, 6);
      row.Unid = format::DecodeUniversalID(ColumnBytes(*q, 7));
      row.Position = sqlite3_column_int64(*q, 8);
      if (verifiable_) {
        RowChecksum& sum = view_row_sums_[row.NoteId];
        sum.Row(RowChecksum::kViewRow)
            .Int(sqlite3_column_int64(*q, 0))
            .Int(row.Position)
            .Bytes(row.Name)
            .Int(sqlite3_column_int64(*q, 2))
            .Int(sqlite3_column_int64(*q, 3))
            .Int(sqlite3_column_int64(*q, 4))
            .Int(sqlite3_column_int64(*q, 5))
            .IntOrNull(row.FaultEntry >= 0 ? std::optional<int64_t>(row.FaultEntry) : std::nullopt);
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) Fail(rc);
    views_ = std::move(rows);
  });
  return views_;
}

// Looks up one entry by view and position; false when there is none. A NULL note ID reads as 0.
bool NsfStore::ReadViewEntry(NOTEID view_id, int32_t position, NOTEID* note_id, bool* unread) {
  std::lock_guard lock(mutex_);
  Query q(statements_[kEntry]->get());
  sqlite3_bind_int64(*q, 1, view_id);
  sqlite3_bind_int(*q, 2, position);
  int rc = sqlite3_step(*q);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) Fail(rc);
  *note_id = sqlite3_column_type(*q, 0) == SQLITE_NULL
                 ? 0
                 : static_cast<NOTEID>(sqlite3_column_int64(*q, 0));
  *unread = sqlite3_column_int(*q, 1) != 0;
  return true;
}

// Reads all of a view's entries and checks them together with the view row and the view's own
// note. On any failure, read errors included, entries is left empty and LNERR_VIEW_DAMAGED is
// returned.
LNSTATUS NsfStore::ReadCheckedEntries(const ViewRow& view, std::vector<ViewEntryRow>* entries) {
  entries->clear();
  std::lock_guard lock(mutex_);
  try {
    const auto row_sum = view_row_sums_.find(view.NoteId);
    // view_row_sums_ is filled only by Views() on a verifiable store; a view with no sum there
    // counts as damaged.
    if (row_sum == view_row_sums_.end()) return LNERR_VIEW_DAMAGED;
    // Copied, so the kept row sum stays a clean starting point for the next check.
    RowChecksum sum = row_sum->second;
    {
      Query q(statements_[kViewEntries]->get());
      sqlite3_bind_int64(*q, 1, view.NoteId);
      int rc;
      while ((rc = sqlite3_step(*q)) == SQLITE_ROW) {
        ViewEntryRow entry;
        const bool bound = sqlite3_column_type(*q, 1) != SQLITE_NULL;
        entry.NoteId = bound ? static_cast<NOTEID>(sqlite3_column_int64(*q, 1)) : 0;
        entry.Unread = sqlite3_column_int64(*q, 2) != 0;
        // A NULL note ID goes into the sum through IntOrNull as no value, while entry.NoteId reads
        // it as 0.
        sum.Row(RowChecksum::kEntryRow)
            .Int(sqlite3_column_int64(*q, 0))
            .IntOrNull(bound ? std::optional<int64_t>(sqlite3_column_int64(*q, 1)) : std::nullopt)
            .Int(sqlite3_column_int64(*q, 2));
        entries->push_back(entry);
      }
      if (rc != SQLITE_DONE) Fail(rc);
    }
    const std::optional<uint32_t> stored = StoredChecksum(kViewChecksum, view.NoteId);
    // The view's own note (its UNID) is checked with it.
    NoteRow note;
    NoteItems items;
    std::vector<AttachmentRow> attachments;
    const bool note_found = ReadCheckedNote(view.NoteId, &note, &items, &attachments);
    // Damaged when the checksum is missing or differs, when the entry count differs from the row's
    // EntryCount (4 entries read for a count of 5, say), or when the view's note is missing or
    // damaged.
    if (!stored || *stored != sum.Value() ||
        entries->size() != static_cast<size_t>(view.EntryCount) || !note_found || note.Damage) {
      entries->clear();
      return LNERR_VIEW_DAMAGED;
    }
  } catch (const LNError&) {
    entries->clear();
    return LNERR_VIEW_DAMAGED;
  }
  return LNNOERROR;
}

// Runs a one-off query whose first column is a note ID, preparing and finalizing its statement on
// each call.
std::vector<NOTEID> NsfStore::ReadIds(const char* sql) {
  std::lock_guard lock(mutex_);
  Statement statement(db_, sql, nullptr);
  if (!statement.get()) Fail(sqlite3_errcode(db_));
  std::vector<NOTEID> ids;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
    ids.push_back(static_cast<NOTEID>(sqlite3_column_int64(statement.get(), 0)));
  if (rc != SQLITE_DONE) Fail(rc);
  return ids;
}

// On a verifiable store the union also lists notes whose row is gone but whose checksum remains,
// and ReadCheckedNote reports those as damaged.
std::vector<NOTEID> NsfStore::StoredNoteIds() {
  return ReadIds(verifiable_ ? "SELECT note_id FROM notes UNION SELECT note_id FROM note_checksums"
                             : "SELECT note_id FROM notes ORDER BY note_id");
}

// As StoredNoteIds, for view rows and view checksums.
std::vector<NOTEID> NsfStore::StoredViewIds() {
  return ReadIds(verifiable_ ? "SELECT note_id FROM views UNION SELECT view_id FROM view_checksums"
                             : "SELECT note_id FROM views ORDER BY note_id");
}

// Runs SQLite's full integrity check, reporting at most `limit` problems; an empty result means
// none were found. A statement that cannot be prepared, or a failed step, is reported as one more
// line.
std::vector<std::string> NsfStore::IntegrityProblems(int limit) {
  std::lock_guard lock(mutex_);
  const std::string sql = "PRAGMA integrity_check(" + std::to_string(limit) + ")";
  Statement statement(db_, sql.c_str(), nullptr);
  if (!statement.get()) return {sqlite3_errmsg(db_)};
  std::vector<std::string> problems;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::string line = ColumnText(statement.get(), 0);
    // A sound database yields a single "ok" row, which is dropped.
    if (line != "ok") problems.push_back(std::move(line));
  }
  if (rc != SQLITE_DONE) problems.push_back(sqlite3_errstr(rc));
  return problems;
}

namespace {

// The small tables the catalogue is read from: SQLite checks their pages
// and indexes (views by position) on every open, which costs a few pages
// whatever the store's size.
const char* const kCatalogueTables[] = {"database_info", "views", "view_checksums", "forms"};

}  // namespace

// Runs quick_check on the small catalogue tables, then checks that view rows and view checksums
// match one to one. Three views and three checksums, one of them for no view, give a union of 4
// IDs and fail the count.
LNSTATUS NsfStore::CheckCatalogue() {
  try {
    {
      // Scoped so that mutex_ is released before Views and StoredViewIds, which take it
      // themselves.
      std::lock_guard lock(mutex_);
      for (const char* table : kCatalogueTables) {
        const std::string sql = std::string("PRAGMA quick_check(") + table + ")";
        Statement statement(db_, sql.c_str(), nullptr);
        if (!statement.get()) return LNERR_DAMAGED_DATABASE;
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
          if (ColumnText(statement.get(), 0) != "ok") return LNERR_DAMAGED_DATABASE;
        if (rc != SQLITE_DONE) Fail(rc);
      }
    }
    // Every view has its checksum and every checksum its view: a damaged
    // index of the views would otherwise read as fewer views, or none.
    const std::vector<ViewRow>& views = Views();
    const std::vector<NOTEID> ids = StoredViewIds();
    if (ids.size() != views.size()) return LNERR_DAMAGED_DATABASE;
    // StoredChecksum takes no lock of its own, so the lock is held again for the loop.
    std::lock_guard lock(mutex_);
    for (const ViewRow& view : views)
      if (!StoredChecksum(kViewChecksum, view.NoteId)) return LNERR_DAMAGED_DATABASE;
  } catch (const LNError& error) {
    // Read errors stay LNERR_FILE_READ; anything else is catalogue damage.
    return error.GetStatus() == LNERR_FILE_READ ? LNERR_FILE_READ : LNERR_DAMAGED_DATABASE;
  }
  return LNNOERROR;
}

// Finds a form by name and checks its note. Found forms and absent names are both cached, up to
// kFormsKept names; after that, new names are looked up on every call. A damaged form note raises
// its Damage status.
bool NsfStore::FindForm(const std::string& name, NoteRow* form) {
  std::lock_guard lock(mutex_);
  if (auto it = forms_.find(name); it != forms_.end()) {
    if (it->second) *form = *it->second;
    return it->second.has_value();
  }
  std::optional<NoteRow> found;
  {
    Query q(statements_[kFormByName]->get());
    sqlite3_bind_text(*q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(*q);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(rc);
    if (rc == SQLITE_ROW) {
      const NOTEID form_id = static_cast<NOTEID>(sqlite3_column_int64(*q, 0));
      found.emplace();
      // A form listed without its note, or with a note that fails its
      // check, is damage.
      NoteItems items;
      std::vector<AttachmentRow> attachments;
      if (!ReadCheckedNote(form_id, &*found, &items, &attachments))
        throw LNError(LNERR_DAMAGED_DATABASE);
      // Damage here is LNERR_FILE_READ or LNERR_NOTE_DAMAGED, raised as it is.
      if (found->Damage) throw LNError(found->Damage);
    }
  }
  if (found) *form = *found;
  // Caching an empty result lets a repeated ask for an absent form skip the query.
  if (forms_.size() < kFormsKept) forms_.emplace(name, found);
  return found.has_value();
}

// Form fields in position order, cached per form ID for up to kFormsKept forms; each call returns
// a copy.
std::vector<FormFieldRow> NsfStore::ReadFormFields(NOTEID form_id) {
  std::lock_guard lock(mutex_);
  if (auto it = form_fields_.find(form_id); it != form_fields_.end()) return it->second;
  Query q(statements_[kFormFields]->get());
  sqlite3_bind_int64(*q, 1, form_id);
  std::vector<FormFieldRow> rows;
  int rc;
  while ((rc = sqlite3_step(*q)) == SQLITE_ROW) {
    FormFieldRow row;
    row.Name = ColumnText(*q, 0);
    row.Type = sqlite3_column_int(*q, 1);
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) Fail(rc);
  if (form_fields_.size() < kFormsKept) form_fields_.emplace(form_id, rows);
  return rows;
}

}  // namespace ln
