// Building an NSF store one note at a time, for importers that produce
// documents while they read their input (`pellitrane import-dxl`). The file
// is the one the description builder writes (docs/nsf-store.md): standard
// forms included, built under a temporary name beside the target and renamed
// over it only by Commit.
//
// Documents are written by a writer thread of the assembler while the
// caller reads on: AddDocument claims the IDs at once and queues the rest,
// handed to the writer in batches (a few dozen documents at most, so memory
// stays bounded). The Fill functions of a document's attachments are
// called on the writer thread, after AddDocument has returned: they must own
// (or share) what they read, and they are freed on the caller's thread. The
// caller waits for the writer once the attachments waiting to be written
// exceed a bound. A failure of the writer is raised by the next AddDocument,
// AddView or Commit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <string>
#include <thread>
#include <vector>

#include "ln/ln_datetime.h"
#include "ln/ln_ids.h"
#include "ln/ln_rich_text.h"
#include "ln/store_builder.h"

namespace ln {

class StoreWriter;

// One item: its value bytes are those after the type word (ln/nsf_format.h
// encodes them).
struct AssembledItem {
  std::string Name;
  uint16_t Type = 0;
  uint32_t Flags = 0;
  bool Sealed = false;  // reads as empty until the note is decrypted
  std::string Value;
};

// An attachment whose content is handed over piece by piece:
// `Fill(buffer, n, offset)` writes bytes offset .. offset+n-1, in order.
struct AssembledAttachment {
  std::string Name;
  uint64_t Size = 0;
  std::function<void(char* buffer, size_t n, uint64_t offset)> Fill;
};

struct AssembledDocument {
  NOTEID NoteId = 0;   // wanted note ID; 0 or one already used: the next free one
  LNUniversalID Unid;  // null: derived from the replica ID and note ID
  std::string Form;
  LNDatetime Created;
  LNDatetime Modified;
  bool Encrypted = false;   // its sealed items hold ciphertext
  bool Decryptable = true;  // whether Decrypt succeeds
  std::vector<AssembledItem> Items;
  std::vector<AssembledAttachment> Attachments;
  // The document links of its rich text: they make the note's $Links item
  // (unless Items has one) and its "has links" flag.
  std::vector<LNRTElement> Links;
};

class StoreAssembler {
 public:
  // Starts the store under a temporary name beside `store_path`, with the
  // replica ID that derived UNIDs use. Throws StoreWriteError.
  StoreAssembler(const std::string& store_path, const LNReplicaID& replica);
  // Stops the writer and removes the temporary file unless Commit
  // succeeded.
  ~StoreAssembler();
  StoreAssembler(const StoreAssembler&) = delete;
  StoreAssembler& operator=(const StoreAssembler&) = delete;

  // Removes the temporary stores of `store_path` (the hidden ".NAME.tmp-"
  // files beside it) whose writer is gone, and returns their paths. A
  // writer holds SQLite's write lock on its file from its first minute to
  // the rename, so a file that can be locked and was last changed more
  // than a minute ago was left by a killed run; the running writers' files
  // are kept.
  static std::vector<std::string> RemoveStaleTemporaryStores(const std::string& store_path);

  // Whether a document with this UNID was added.
  bool HasUnid(const LNUniversalID& unid) const;
  // Adds a document and returns its note ID. A UNID already used is
  // replaced by a derived one. Throws StoreWriteError (for this document
  // or one queued before it).
  NOTEID AddDocument(AssembledDocument document);
  // Adds a view or folder with its entries (note IDs that AddDocument gave).
  void AddView(const std::string& name, bool folder, const std::vector<NOTEID>& entries);
  // Writes the title and the standard forms, and renames the store over the
  // target.
  StoreSummary Commit(const std::string& title);

 private:
  struct Pending {
    AssembledDocument Document;
    NOTEID Id = 0;
    LNUniversalID Unid;
  };

  NOTEID ClaimNoteId(NOTEID wanted);
  LNUniversalID ClaimUnid(const LNUniversalID& wanted, NOTEID note_id);
  void WriteDocument(const Pending& pending);
  void WriterLoop();
  // Moves the documents gathered by the caller into the writer's queue
  // (waiting while the queue is full), and frees those written; with `now`
  // the writer takes them however few they are. Raises the writer's
  // failure, if any.
  void HandOver(bool now);
  // Waits until every document added is written; raises the writer's
  // failure, if any.
  void Drain();
  void StopWriter();

  std::unique_ptr<StoreWriter> writer_;
  // The writer thread and its queue, guarded by mutex_. The writer takes
  // the queue in batches, so that the threads wake each other rarely.
  std::mutex mutex_;
  std::condition_variable work_;  // the writer waits here
  std::condition_variable done_;  // the caller waits here
  std::deque<Pending> queue_;
  // Documents added since the last hand-over, on the caller's thread only:
  // the caller takes the lock once per batch, not once per document.
  std::deque<Pending> outgoing_;
  // Attachment bytes added since the writer was last waited for.
  uint64_t attachment_bytes_waiting_ = 0;
  // Written documents, freed by the caller's thread that made them (a free
  // across threads costs the allocator a lock).
  std::deque<Pending> written_;
  bool writing_ = false;
  bool drain_ = false;  // take the queue now, however short
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
  LNReplicaID replica_;
  std::unordered_set<NOTEID> note_ids_;
  std::unordered_set<LNUniversalID, UniversalIdHash> unids_;
  NOTEID next_id_ = 0x8FA;
  StoreSummary summary_;
  int view_position_ = 0;
};

}  // namespace ln
