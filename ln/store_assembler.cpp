#include "ln/store_assembler.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "ln/ln_internal.h"
#include "ln/nsf_format.h"
#include "ln/nsf_store.h"
#include "ln/standard_forms.h"
#include "ln/store_writer.h"

namespace ln {
namespace {

// A UNID for a note without one: the replica ID as the file part, the note
// ID and a hash of both as the note part.
LNUniversalID DerivedUnid(const LNReplicaID& replica, NOTEID note_id, uint32_t salt) {
  std::string seed = format::EncodeReplicaID(replica);
  format::PutU32(seed, note_id);
  format::PutU32(seed, salt);
  uint32_t hash = 2166136261u;
  for (unsigned char c : seed) hash = (hash ^ c) * 16777619u;
  LNUniversalID id;
  id.File[0] = replica.First;
  id.File[1] = replica.Second;
  id.Note[0] = note_id;
  id.Note[1] = hash;
  return id;
}

// The writer takes the queued documents once this many wait (or when the
// caller needs them written); the caller waits when the queue is full, so
// memory does not grow with the input.
constexpr size_t kBatch = 16;
constexpr size_t kMaxQueued = 64;
// Attachment bytes that may wait to be written before the caller waits for
// the writer: their content waits in the caller's files meanwhile.
constexpr uint64_t kMaxAttachmentBytesWaiting = 64 << 20;

// A temporary store changed less than this many seconds ago may be one
// whose writer is still setting it up (before it holds the lock).
constexpr time_t kStaleAfterSeconds = 60;

// Whether another connection holds (or is taking) the write lock of the
// SQLite file at `path`: its writer is alive.
bool WriterHoldsLock(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

}  // namespace

std::vector<std::string> StoreAssembler::RemoveStaleTemporaryStores(const std::string& store_path) {
  namespace fs = std::filesystem;
  const fs::path target(store_path);
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // The names StoreWriter gives: "." + the store's name + ".tmp-" + six
  // characters of mkstemp.
  const std::string prefix = "." + target.filename().string() + ".tmp-";
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = (target.parent_path().empty() ? fs::path(name) : it->path()).string();
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    if (std::time(nullptr) - info.st_mtime < kStaleAfterSeconds || WriterHoldsLock(path)) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

StoreAssembler::StoreAssembler(const std::string& store_path, const LNReplicaID& replica)
    : writer_(std::make_unique<StoreWriter>(store_path)), replica_(replica) {
  thread_ = std::thread([this] { WriterLoop(); });
}

StoreAssembler::~StoreAssembler() { StopWriter(); }

void StoreAssembler::StopWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StoreAssembler::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stop_ || drain_ || queue_.size() >= kBatch; });
    if (stop_) return;
    std::deque<Pending> batch;
    batch.swap(queue_);
    drain_ = false;
    writing_ = true;
    const bool failed = static_cast<bool>(failure_);
    lock.unlock();
    std::exception_ptr failure;
    if (!failed) {
      try {
        for (const Pending& pending : batch) WriteDocument(pending);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    if (written_.empty()) {
      written_.swap(batch);
    } else {
      for (Pending& pending : batch) written_.push_back(std::move(pending));
    }
    if (failure && !failure_) failure_ = failure;
    writing_ = false;
    done_.notify_all();
  }
}

void StoreAssembler::HandOver(bool now) {
  std::deque<Pending> written;
  std::unique_lock<std::mutex> lock(mutex_);
  written.swap(written_);
  if (queue_.size() >= kMaxQueued) {
    drain_ = true;
    work_.notify_one();
    done_.wait(lock, [this] { return queue_.size() < kMaxQueued || failure_; });
  }
  if (failure_) std::rethrow_exception(failure_);
  if (outgoing_.empty()) return;
  for (Pending& pending : outgoing_) queue_.push_back(std::move(pending));
  outgoing_.clear();
  if (now) drain_ = true;
  if (now || queue_.size() >= kBatch) work_.notify_one();
  lock.unlock();
  // `written` is freed here, outside the lock.
}

void StoreAssembler::Drain() {
  HandOver(false);
  attachment_bytes_waiting_ = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!queue_.empty()) {
    drain_ = true;
    work_.notify_one();
  }
  done_.wait(lock, [this] { return queue_.empty() && !writing_; });
  if (failure_) std::rethrow_exception(failure_);
}

NOTEID StoreAssembler::ClaimNoteId(NOTEID wanted) {
  if (wanted != 0 && note_ids_.insert(wanted).second) return wanted;
  while (note_ids_.count(next_id_)) next_id_ += 4;
  note_ids_.insert(next_id_);
  return next_id_;
}

LNUniversalID StoreAssembler::ClaimUnid(const LNUniversalID& wanted, NOTEID note_id) {
  if (!wanted.IsNull() && unids_.insert(wanted).second) return wanted;
  for (uint32_t salt = 0;; ++salt) {
    LNUniversalID id = DerivedUnid(replica_, note_id, salt);
    if (unids_.insert(id).second) return id;
  }
}

bool StoreAssembler::HasUnid(const LNUniversalID& unid) const { return unids_.count(unid) != 0; }

NOTEID StoreAssembler::AddDocument(AssembledDocument doc) {
  Pending pending;
  pending.Id = ClaimNoteId(doc.NoteId);
  pending.Unid = ClaimUnid(doc.Unid, pending.Id);
  ++summary_.Documents;
  summary_.Attachments += doc.Attachments.size();
  uint64_t attachment_bytes = 0;
  for (const AssembledAttachment& attachment : doc.Attachments) attachment_bytes += attachment.Size;
  const bool attachments = !doc.Attachments.empty();
  pending.Document = std::move(doc);
  const NOTEID id = pending.Id;
  outgoing_.push_back(std::move(pending));
  if (attachments) {
    // The writer starts on the attachments at once, while the caller reads
    // on; the caller waits only once too many bytes wait to be written.
    attachment_bytes_waiting_ += attachment_bytes;
    if (attachment_bytes_waiting_ > kMaxAttachmentBytesWaiting)
      Drain();
    else
      HandOver(true);
  } else if (outgoing_.size() >= kBatch) {
    HandOver(false);
  }
  return id;
}

// On the writer thread (or with the writer idle).
void StoreAssembler::WriteDocument(const Pending& pending) {
  const AssembledDocument& doc = pending.Document;
  const NOTEID id = pending.Id;
  uint32_t flags = 0;
  if (doc.Encrypted) flags |= kNoteEncrypted;
  if (!doc.Decryptable) flags |= kNoteCannotDecrypt;
  if (!doc.Links.empty()) flags |= kNoteHasLinks;
  writer_->AddNote(id, kNoteClassDocument, pending.Unid, doc.Form, doc.Created, doc.Modified, flags,
                   static_cast<int>(doc.Attachments.size()));
  int seq = 0;
  bool has_links_item = false;
  for (const AssembledItem& item : doc.Items) {
    if (SameItemName(item.Name, "$Links")) has_links_item = true;
    writer_->AddItem(id, seq++, item.Name, item.Type, item.Flags, item.Sealed, item.Value);
  }
  if (!doc.Links.empty() && !has_links_item)
    writer_->AddItem(id, seq++, "$Links", LNITEMTYPE_NOTELINKS, 0, false,
                     format::EncodeNoteLinks(doc.Links));
  int position = 0;
  for (const AssembledAttachment& attachment : doc.Attachments) {
    uint32_t checksum = 0;
    int64_t blob = writer_->AddBlob(attachment.Size, attachment.Fill, &checksum);
    writer_->AddAttachment(id, position++, attachment.Name, attachment.Size, false, blob, checksum);
  }
}

void StoreAssembler::AddView(const std::string& name, bool folder,
                             const std::vector<NOTEID>& entries) {
  Drain();
  NOTEID id = ClaimNoteId(0);
  static const LNDatetime kTime = LNDatetime::FromParts(2011, 1, 1, 0, 0, 0, 0, 0);
  writer_->AddNote(id, kNoteClassView, ClaimUnid({}, id), "", kTime, kTime, 0, 0);
  writer_->AddView(id, view_position_++, name, folder, 0, static_cast<int32_t>(entries.size()),
                   false, -1);
  int position = 0;
  for (NOTEID entry : entries) writer_->AddViewEntry(id, position++, entry, false);
  ++summary_.Views;
}

StoreSummary StoreAssembler::Commit(const std::string& title) {
  Drain();
  writer_->WriteInfo(title, replica_);
  static const LNDatetime kTime = LNDatetime::FromParts(2011, 1, 1, 0, 0, 0, 0, 0);
  for (const FormSpec& form : StandardForms()) {
    NOTEID id = ClaimNoteId(0);
    writer_->AddNote(id, kNoteClassForm, ClaimUnid({}, id), form.Name, kTime, kTime, 0, 0);
    writer_->AddForm(id, form.Name);
    for (size_t f = 0; f < form.Fields.size(); ++f)
      writer_->AddFormField(id, static_cast<int>(f), form.Fields[f].Name, form.Fields[f].Type);
    ++summary_.Forms;
  }
  writer_->Commit();
  return summary_;
}

}  // namespace ln
