// Writing one NSF store: a new SQLite file in a temporary name beside the
// target, renamed over the target only when complete. Private to ln/.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ln/ln_datetime.h"
#include "ln/ln_ids.h"
#include "ln/ln_status.h"
#include "ln/store_checksum.h"

namespace ln {

class StoreWriter {
 public:
  // Creates the temporary file and the schema. Throws StoreWriteError.
  explicit StoreWriter(const std::string& store_path);
  // Removes the temporary file unless Commit succeeded.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void WriteInfo(const std::string& title, const LNReplicaID& replica);
  void AddNote(NOTEID note_id, int note_class, const LNUniversalID& unid, const std::string& form,
               const LNDatetime& created, const LNDatetime& modified, uint32_t flags,
               int attachment_count);
  // A value of at most kInlineValueLimit bytes that is not rich text or
  // HTML goes into the items row; any other into a blob. The row keeps the
  // value's checksum (ItemValueChecksum).
  void AddItem(NOTEID note_id, int seq, const std::string& name, uint16_t type, uint32_t flags,
               bool sealed, std::string_view value);
  // A blob of `size` bytes filled piece by piece: `fill(buffer, n, offset)`
  // writes bytes offset .. offset+n-1 into buffer and may throw. Sets
  // `checksum` to the StoreChecksum of the bytes.
  int64_t AddBlob(uint64_t size,
                  const std::function<void(char* buffer, size_t n, uint64_t offset)>& fill,
                  uint32_t* checksum);
  // `checksum` is what AddBlob gave for the attachment's content.
  void AddAttachment(NOTEID note_id, int seq, const std::string& name, uint64_t size, bool fault,
                     int64_t blob_id, uint32_t checksum);
  // Each note's rows must come together: AddNote, then its items by
  // position, then its attachments by position; each view's entries follow
  // AddView by position. The writer keeps one checksum over each note's
  // rows and each view's rows (docs/nsf-store.md).
  void AddView(NOTEID note_id, int position, const std::string& name, bool folder, int32_t type,
               int32_t entry_count, bool fault_open, int64_t fault_entry);
  void AddViewEntry(NOTEID view_id, int position, NOTEID note_id, bool unread);
  void AddForm(NOTEID note_id, const std::string& name);
  void AddFormField(NOTEID form_id, int position, const std::string& name, int32_t type);

  // Commits, closes, flushes to disk and renames the file over the target.
  void Commit();

 private:
  sqlite3_stmt* Stmt(int id);
  void Exec(const char* sql);
  void Step(sqlite3_stmt* stmt);
  [[noreturn]] void Fail(const std::string& what) const;
  int64_t AddBlobBytes(std::string_view bytes);
  // The rows of one note (its row, items, attachments) or one view (its row,
  // entries) are added together, in the order the reader checks them; their
  // checksum row is written once the next note or view begins, or at Commit.
  struct OpenRows {
    NOTEID Id = 0;
    int Phase = 0;
    int LastSeq = -1;
    RowChecksum Checksum;
  };
  static constexpr int kItemPhase = 1;
  static constexpr int kAttachmentPhase = 2;
  void FollowNote(NOTEID note_id, int phase, int seq);
  // Writes the checksum row of `rows` once, if they are open.
  void FinishRows(OpenRows& rows, bool& open, int statement);
  void FinishNote();
  void FinishView();

  std::string store_path_;
  std::string temp_path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statements_[12] = {};
  OpenRows note_;
  bool note_open_ = false;
  OpenRows view_;
  bool view_open_ = false;
  bool committed_ = false;
};

}  // namespace ln
