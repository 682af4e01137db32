#include "ln/store_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ln/ln_item.h"
#include "ln/nsf_format.h"
#include "ln/store_checksum.h"
#include "ln/store_builder.h"

namespace ln {
namespace {

// Indexes into kInsertSql and statements_, so each enumerator must keep the position of its SQL
// text; kInsertCount is how many statements are prepared.
enum InsertId {
  kInsertInfo,
  kInsertNote,
  kInsertItem,
  kInsertBlob,
  kInsertAttachment,
  kInsertView,
  kInsertEntry,
  kInsertForm,
  kInsertField,
  kInsertNoteChecksum,
  kInsertViewChecksum,
  kInsertCount
};

// The Add methods bind these ?N parameters by number, so a column added here must be bound there
// too. database_info's id is fixed at 1, so WriteInfo can succeed only once.
const char* const kInsertSql[kInsertCount] = {
    "INSERT INTO database_info (id, title, replica_first, replica_second) VALUES (1, ?1, ?2, ?3)",
    "INSERT INTO notes (note_id, note_class, unid, form, created, modified, flags, "
    "attachment_count) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    "INSERT INTO items (note_id, seq, name, type, flags, sealed, value_size, value, blob_id, "
    "checksum) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
    "INSERT INTO blobs (bytes) VALUES (?1)",
    "INSERT INTO attachments (note_id, seq, name, size, fault, blob_id, checksum) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "INSERT INTO views (note_id, position, name, is_folder, view_type, entry_count, fault_open, "
    "fault_entry) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
    "INSERT INTO view_entries (view_id, position, note_id, unread) VALUES (?1, ?2, ?3, ?4)",
    "INSERT INTO forms (note_id, name) VALUES (?1, ?2)",
    "INSERT INTO form_fields (form_id, position, name, field_type) VALUES (?1, ?2, ?3, ?4)",
    "INSERT INTO note_checksums (note_id, checksum) VALUES (?1, ?2)",
    "INSERT INTO view_checksums (view_id, checksum) VALUES (?1, ?2)",
};

// The schema; docs/nsf-store.md explains every table and column.
const char kSchema[] =
    "CREATE TABLE database_info ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " title TEXT NOT NULL,"
    " replica_first INTEGER NOT NULL,"
    " replica_second INTEGER NOT NULL);"
    "CREATE TABLE notes ("
    " note_id INTEGER PRIMARY KEY,"
    " note_class INTEGER NOT NULL,"
    " unid BLOB NOT NULL UNIQUE,"
    " form TEXT NOT NULL,"
    " created BLOB NOT NULL,"
    " modified BLOB NOT NULL,"
    " flags INTEGER NOT NULL,"
    " attachment_count INTEGER NOT NULL);"
    "CREATE TABLE blobs ("
    " blob_id INTEGER PRIMARY KEY,"
    " bytes BLOB NOT NULL);"
    "CREATE TABLE items ("
    " note_id INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " flags INTEGER NOT NULL,"
    " sealed INTEGER NOT NULL,"
    " value_size INTEGER NOT NULL,"
    " value BLOB,"
    " blob_id INTEGER,"
    " checksum INTEGER,"
    " PRIMARY KEY (note_id, seq)) WITHOUT ROWID;"
    "CREATE TABLE attachments ("
    " note_id INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " fault INTEGER NOT NULL,"
    " blob_id INTEGER NOT NULL,"
    " checksum INTEGER,"
    " PRIMARY KEY (note_id, seq)) WITHOUT ROWID;"
    "CREATE TABLE views ("
    " note_id INTEGER PRIMARY KEY,"
    " position INTEGER NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " is_folder INTEGER NOT NULL,"
    " view_type INTEGER NOT NULL,"
    " entry_count INTEGER NOT NULL,"
    " fault_open INTEGER NOT NULL,"
    " fault_entry INTEGER);"
    "CREATE TABLE view_entries ("
    " view_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " note_id INTEGER,"
    " unread INTEGER NOT NULL,"
    " PRIMARY KEY (view_id, position)) WITHOUT ROWID;"
    "CREATE TABLE forms ("
    " note_id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE form_fields ("
    " form_id INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " field_type INTEGER NOT NULL,"
    " PRIMARY KEY (form_id, position)) WITHOUT ROWID;"
    "CREATE TABLE note_checksums ("
    " note_id INTEGER PRIMARY KEY,"
    " checksum INTEGER NOT NULL);"
    "CREATE TABLE view_checksums ("
    " view_id INTEGER PRIMARY KEY,"
    " checksum INTEGER NOT NULL);";

// Bound text and blobs are not copied by SQLite: every caller keeps the
// bytes alive until Step, which clears the bindings.
void BindText(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* s, int i, std::string_view bytes) {
  // A zero-length blob, never NULL: NULL means "not here" in items.value.
  sqlite3_bind_blob(s, i, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_STATIC);
}

// Flushes a file or folder to disk. A path that cannot be opened is passed over and fsync's result
// is not examined, so this never throws.
void SyncPath(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

StoreWriter::StoreWriter(const std::string& store_path) : store_path_(store_path) {
  std::filesystem::path target(store_path);
  std::string folder = target.parent_path().string();
  // For example, "out/mail.nsf" gives "out/.mail.nsf.tmp-XXXXXX", and a bare "mail.nsf" gives
  // ".mail.nsf.tmp-XXXXXX" in the working folder. Staying in the target's folder keeps the final
  // rename on one file system.
  std::string pattern = (folder.empty() ? std::string() : folder + "/") + "." +
                        target.filename().string() + ".tmp-XXXXXX";
  // mkstemp fills in the XXXXXX in place, so it needs a writable, NUL-terminated copy; the
  // filled-in name becomes temp_path_.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw StoreWriteError("cannot write " + store_path + ": " + std::strerror(errno));
  temp_path_ = buffer.data();
  // mkstemp makes the file private; a store is an ordinary file.
  ::fchmod(fd, 0644);
  ::close(fd);

  // One thread at a time uses the connection (the assembler's writer, or
  // its caller while the writer is idle): SQLite's own locks are not needed.
  if (sqlite3_open_v2(temp_path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    Fail("cannot open the new store");
  // The file is private until renamed, and renamed only when complete: no
  // journal is needed to keep it consistent.
  // 16 KiB pages: a store is written once, front to back, and each page
  // costs the pager a cache slot, a spill and a write call; with a quarter
  // as many pages the import spends far less time writing (bench-dxl).
  Exec("PRAGMA page_size = 16384");
  Exec("PRAGMA journal_mode = OFF");
  Exec("PRAGMA synchronous = OFF");
  // Rows are appended in key order but for the UNID index: 16 MiB of page
  // cache hold it for 100,000 documents; more only costs memory.
  Exec("PRAGMA cache_size = -16384");
  char pragma[96];
  std::snprintf(pragma, sizeof pragma, "PRAGMA application_id = %d",
                static_cast<int32_t>(format::kApplicationId));
  Exec(pragma);
  std::snprintf(pragma, sizeof pragma, "PRAGMA user_version = %d",
                static_cast<int32_t>(format::kSchemaVersion));
  Exec(pragma);
  // The schema and every later insert stay in this one transaction until Commit's COMMIT.
  Exec("BEGIN");
  Exec(kSchema);
  // Prepared once and reused for every row, since Step resets each statement after use.
  for (int i = 0; i < kInsertCount; ++i)
    if (sqlite3_prepare_v3(db_, kInsertSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i],
                           nullptr) != SQLITE_OK)
      Fail("cannot prepare the store");
}

StoreWriter::~StoreWriter() {
  // After Commit the statements and db_ are already null, and finalizing a null statement does
  // nothing; committed_ stops the removal once the file has been renamed.
  for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
  if (db_) sqlite3_close(db_);
  if (!committed_ && !temp_path_.empty()) std::remove(temp_path_.c_str());
}

void StoreWriter::Fail(const std::string& what) const {
  std::string message = "cannot write " + store_path_ + ": " + what;
  // Always throws; SQLite's last error message is added while a connection is open.
  if (db_) message += std::string(" (") + sqlite3_errmsg(db_) + ")";
  throw StoreWriteError(message);
}

void StoreWriter::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail("cannot set up the store");
}

sqlite3_stmt* StoreWriter::Stmt(int id) { return statements_[id]; }

void StoreWriter::Step(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  // Reset and clear run before the result is checked, so a failed insert still leaves the
  // statement reusable and no pointer to the caller's bytes stays bound.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc != SQLITE_DONE) Fail("cannot insert a row");
}

void StoreWriter::WriteInfo(const std::string& title, const LNReplicaID& replica) {
  sqlite3_stmt* s = Stmt(kInsertInfo);
  BindText(s, 1, title);
  sqlite3_bind_int64(s, 2, replica.First);
  sqlite3_bind_int64(s, 3, replica.Second);
  Step(s);
}

void StoreWriter::AddNote(NOTEID note_id, int note_class, const LNUniversalID& unid,
                          const std::string& form, const LNDatetime& created,
                          const LNDatetime& modified, uint32_t flags, int attachment_count) {
  sqlite3_stmt* s = Stmt(kInsertNote);
  sqlite3_bind_int64(s, 1, note_id);
  sqlite3_bind_int(s, 2, note_class);
  // The encoded bytes live in locals until Step, because BindBlob binds without copying; the same
  // bytes then feed the checksum, so it matches what was stored.
  const std::string unid_bytes = format::EncodeUniversalID(unid);
  const std::string created_bytes = format::EncodeTime(created);
  const std::string modified_bytes = format::EncodeTime(modified);
  BindBlob(s, 3, unid_bytes);
  BindText(s, 4, form);
  BindBlob(s, 5, created_bytes);
  BindBlob(s, 6, modified_bytes);
  sqlite3_bind_int64(s, 7, flags);
  sqlite3_bind_int(s, 8, attachment_count);
  Step(s);
  // Writes the previous note's checksum row, if one is open, then starts a fresh checksum with
  // Phase 0 and LastSeq -1.
  FinishNote();
  note_ = OpenRows{note_id, 0, -1, {}};
  // Fields go in column order, and the reader must add the same fields in the same order for the
  // checksums to agree.
  note_.Checksum.Row(RowChecksum::kNoteRow)
      .Int(note_id)
      .Int(note_class)
      .Bytes(unid_bytes)
      .Bytes(form)
      .Bytes(created_bytes)
      .Bytes(modified_bytes)
      .Int(flags)
      .Int(attachment_count);
  note_open_ = true;
}

// Throws unless note_id is the note last opened by AddNote and the rows keep order. Phase values
// never fall, and within a phase seq strictly rises: items with seq 0, 1, 2 pass, while a repeated
// 2 fails. On a move to a higher phase, any seq passes.
void StoreWriter::FollowNote(NOTEID note_id, int phase, int seq) {
  // The reader checks a note's rows in this order: its row, its items by
  // position, its attachments by position.
  if (!note_open_ || note_.Id != note_id || phase < note_.Phase ||
      (phase == note_.Phase && seq <= note_.LastSeq))
    Fail("the rows of a note are out of order");
  note_.Phase = phase;
  note_.LastSeq = seq;
}

void StoreWriter::FinishRows(OpenRows& rows, bool& open, int statement) {
  // open is cleared first, so each note or view gets one checksum row however often FinishNote or
  // FinishView is called.
  if (!open) return;
  open = false;
  sqlite3_stmt* s = Stmt(statement);
  sqlite3_bind_int64(s, 1, rows.Id);
  // The 32-bit checksum is bound as a 64-bit integer, so it is stored non-negative.
  sqlite3_bind_int64(s, 2, rows.Checksum.Value());
  Step(s);
}

void StoreWriter::FinishNote() { FinishRows(note_, note_open_, kInsertNoteChecksum); }

void StoreWriter::FinishView() { FinishRows(view_, view_open_, kInsertViewChecksum); }

int64_t StoreWriter::AddBlobBytes(std::string_view bytes) {
  sqlite3_stmt* s = Stmt(kInsertBlob);
  BindBlob(s, 1, bytes);
  Step(s);
  // blob_id is the table's INTEGER PRIMARY KEY, so the rowid just inserted is the new blob's ID.
  return sqlite3_last_insert_rowid(db_);
}

void StoreWriter::AddItem(NOTEID note_id, int seq, const std::string& name, uint16_t type,
                          uint32_t flags, bool sealed, std::string_view value) {
  // Rich text, HTML and MIME values go to blobs at any size; other types are stored inline up to
  // kInlineValueLimit bytes.
  bool inline_value = value.size() <= format::kInlineValueLimit && type != LNITEMTYPE_RICHTEXT &&
                      type != LNITEMTYPE_HTML && type != LNITEMTYPE_MIME_MESSAGE;
  // Checked before the blob is written, so an out-of-order item writes no blob.
  FollowNote(note_id, kItemPhase, seq);
  // 0 is only a placeholder when the value is inline; the column and the checksum then get NULL.
  int64_t blob_id = inline_value ? 0 : AddBlobBytes(value);
  // Computed over the whole value wherever it is stored; the checker recomputes it from the type
  // and the bytes read back.
  const uint32_t checksum = ItemValueChecksum(type, value);
  note_.Checksum.Row(RowChecksum::kItemRow)
      .Int(seq)
      .Bytes(name)
      .Int(type)
      .Int(flags)
      .Int(sealed ? 1 : 0)
      .Int(static_cast<int64_t>(value.size()));
  note_.Checksum.IntOrNull(inline_value ? std::nullopt : std::optional<int64_t>(blob_id))
      .Int(checksum);
  sqlite3_stmt* s = Stmt(kInsertItem);
  sqlite3_bind_int64(s, 1, note_id);
  sqlite3_bind_int(s, 2, seq);
  BindText(s, 3, name);
  sqlite3_bind_int(s, 4, type);
  sqlite3_bind_int64(s, 5, flags);
  sqlite3_bind_int(s, 6, sealed ? 1 : 0);
  sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(value.size()));
  if (inline_value) {
    BindBlob(s, 8, value);
    sqlite3_bind_null(s, 9);
  } else {
    sqlite3_bind_null(s, 8);
    sqlite3_bind_int64(s, 9, blob_id);
  }
  sqlite3_bind_int64(s, 10, checksum);
  Step(s);
}

// The blob row is inserted as zeros of the full size and then filled in place through incremental
// I/O, so the whole content is never held in memory. fill(buffer, n, offset) must supply the n
// bytes that start at offset.
int64_t StoreWriter::AddBlob(uint64_t size,
                             const std::function<void(char*, size_t, uint64_t)>& fill,
                             uint32_t* checksum) {
  StoreChecksum sum;
  sqlite3_stmt* s = Stmt(kInsertBlob);
  sqlite3_bind_zeroblob64(s, 1, size);
  Step(s);
  int64_t blob_id = sqlite3_last_insert_rowid(db_);
  *checksum = sum.Value();
  if (size == 0) return blob_id;
  sqlite3_blob* blob = nullptr;
  if (sqlite3_blob_open(db_, "main", "blobs", "bytes", blob_id, 1, &blob) != SQLITE_OK) {
    sqlite3_blob_close(blob);
    Fail("cannot write an attachment");
  }
  // Closes the handle however the loop ends, including when fill or Fail throws.
  struct Closer {
    sqlite3_blob* b;
    ~Closer() { sqlite3_blob_close(b); }
  } closer{blob};
  // Chunks are at most 1 MiB and never larger than the blob. A 2.5 MiB attachment takes three fill
  // calls, at offsets 0, 1048576 and 2097152, the last with 524288 bytes.
  std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(size, 1 << 20)));
  for (uint64_t offset = 0; offset < size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - offset));
    fill(chunk.data(), n, offset);
    // The checksum follows the bytes in order, before each chunk is written.
    sum.Update(chunk.data(), n);
    if (sqlite3_blob_write(blob, chunk.data(), static_cast<int>(n), static_cast<int>(offset)) !=
        SQLITE_OK)
      Fail("cannot write an attachment");
    offset += n;
  }
  *checksum = sum.Value();
  return blob_id;
}

void StoreWriter::AddAttachment(NOTEID note_id, int seq, const std::string& name, uint64_t size,
                                bool fault, int64_t blob_id, uint32_t checksum) {
  // Attachments have their own phase, so their seq may start again at any value after the items.
  FollowNote(note_id, kAttachmentPhase, seq);
  // blob_id and checksum come from AddBlob, and go into the note's row checksum unchanged.
  note_.Checksum.Row(RowChecksum::kAttachmentRow)
      .Int(seq)
      .Bytes(name)
      .Int(static_cast<int64_t>(size))
      .Int(fault ? 1 : 0)
      .Int(blob_id)
      .Int(checksum);
  sqlite3_stmt* s = Stmt(kInsertAttachment);
  sqlite3_bind_int64(s, 1, note_id);
  sqlite3_bind_int(s, 2, seq);
  BindText(s, 3, name);
  sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(size));
  sqlite3_bind_int(s, 5, fault ? 1 : 0);
  sqlite3_bind_int64(s, 6, blob_id);
  sqlite3_bind_int64(s, 7, checksum);
  Step(s);
}

void StoreWriter::AddView(NOTEID note_id, int position, const std::string& name, bool folder,
                          int32_t type, int32_t entry_count, bool fault_open, int64_t fault_entry) {
  sqlite3_stmt* s = Stmt(kInsertView);
  sqlite3_bind_int64(s, 1, note_id);
  sqlite3_bind_int(s, 2, position);
  BindText(s, 3, name);
  sqlite3_bind_int(s, 4, folder ? 1 : 0);
  sqlite3_bind_int(s, 5, type);
  sqlite3_bind_int(s, 6, entry_count);
  sqlite3_bind_int(s, 7, fault_open ? 1 : 0);
  // A negative fault_entry stands for none and is stored as NULL, both in the row and in the
  // checksum.
  if (fault_entry >= 0)
    sqlite3_bind_int64(s, 8, fault_entry);
  else
    sqlite3_bind_null(s, 8);
  Step(s);
  // As with notes, the previous view's checksum row is written once the new view's row is in.
  FinishView();
  // Views keep their own open checksum, apart from note_, so adding a view does not close the open
  // note.
  view_ = OpenRows{note_id, 0, -1, {}};
  view_.Checksum.Row(RowChecksum::kViewRow)
      .Int(note_id)
      .Int(position)
      .Bytes(name)
      .Int(folder ? 1 : 0)
      .Int(type)
      .Int(entry_count)
      .Int(fault_open ? 1 : 0);
  view_.Checksum.IntOrNull(fault_entry >= 0 ? std::optional<int64_t>(fault_entry) : std::nullopt);
  view_open_ = true;
}

void StoreWriter::AddViewEntry(NOTEID view_id, int position, NOTEID note_id, bool unread) {
  // A view's entries follow it in position order, as the reader checks them.
  if (!view_open_ || view_.Id != view_id || position <= view_.LastSeq)
    Fail("the entries of a view are out of order");
  // LastSeq starts at -1, so the first entry needs position 0 or more, and each later entry a
  // larger position.
  view_.LastSeq = position;
  view_.Checksum.Row(RowChecksum::kEntryRow)
      .Int(position)
      .IntOrNull(note_id ? std::optional<int64_t>(note_id) : std::nullopt)
      .Int(unread ? 1 : 0);
  sqlite3_stmt* s = Stmt(kInsertEntry);
  sqlite3_bind_int64(s, 1, view_id);
  sqlite3_bind_int(s, 2, position);
  // A note ID of 0 means no note and is stored as NULL, matching the NULL added to the checksum.
  if (note_id)
    sqlite3_bind_int64(s, 3, note_id);
  else
    sqlite3_bind_null(s, 3);
  sqlite3_bind_int(s, 4, unread ? 1 : 0);
  Step(s);
}

void StoreWriter::AddForm(NOTEID note_id, const std::string& name) {
  // Form and field rows are outside every row checksum. A second form with the same name breaks
  // the UNIQUE constraint, so Step throws.
  sqlite3_stmt* s = Stmt(kInsertForm);
  sqlite3_bind_int64(s, 1, note_id);
  BindText(s, 2, name);
  Step(s);
}

void StoreWriter::AddFormField(NOTEID form_id, int position, const std::string& name,
                               int32_t type) {
  sqlite3_stmt* s = Stmt(kInsertField);
  sqlite3_bind_int64(s, 1, form_id);
  sqlite3_bind_int(s, 2, position);
  BindText(s, 3, name);
  sqlite3_bind_int(s, 4, type);
  Step(s);
}

void StoreWriter::Commit() {
  // The open checksum rows are written before COMMIT, so they land in the same transaction.
  FinishNote();
  FinishView();
  Exec("COMMIT");
  // Every statement is finalized first, because sqlite3_close returns SQLITE_BUSY while any
  // remain.
  for (sqlite3_stmt*& s : statements_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (sqlite3_close(db_) != SQLITE_OK) Fail("cannot close the new store");
  db_ = nullptr;
  // The file's content reaches the disk before the rename makes it visible under store_path_.
  SyncPath(temp_path_, false);
  // If the rename fails, committed_ stays false, so the destructor removes the temporary file and
  // store_path_ is left as it was.
  if (std::rename(temp_path_.c_str(), store_path_.c_str()) != 0)
    throw StoreWriteError("cannot write " + store_path_ + ": " + std::strerror(errno));
  committed_ = true;
  std::string folder = std::filesystem::path(store_path_).parent_path().string();
  // Syncing the folder makes the rename itself durable; for a bare file name the working folder
  // "." is synced.
  SyncPath(folder.empty() ? "." : folder, true);
}

}  // namespace ln
