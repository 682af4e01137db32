// The floor of a conversion: reads every row a conversion of the store reads
// (every view and its entries, every form and its fields, each document
// once with its note row, items with their values, attachments with their
// bytes, and the checksum rows), opened with the same SQLite settings, and
// writes as many bytes as the conversion wrote, copied from the bytes read.
// Nothing is decoded, checked or rendered.
//
//   bench-floor STORE OUTPUT_FILE OUTPUT_BYTES
//
// Prints the rows and bytes read and the CPU time taken.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "ln/nsf_store.h"

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench-floor: %s\n", what.c_str());
  std::exit(2);
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
      Die(std::string("cannot prepare: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Binds `id` to the first parameter (after a reset).
  sqlite3_stmt* With(int64_t id) {
    sqlite3_reset(stmt_);
    sqlite3_bind_int64(stmt_, 1, id);
    return stmt_;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The output: bytes copied into one buffer, written when it is full, until
// `limit` bytes are written; the rest is made up at the end.
class Output {
 public:
  Output(const char* path, uint64_t limit) : limit_(limit), buffer_(kSize) {
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Die(std::string("cannot create ") + path);
  }
  ~Output() { ::close(fd_); }
  void Put(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0 && written_ + used_ < limit_) {
      size_t n = std::min({size, kSize - used_, static_cast<size_t>(limit_ - written_ - used_)});
      std::memcpy(buffer_.data() + used_, bytes, n);
      used_ += n;
      bytes += n;
      size -= n;
      if (used_ == kSize) Flush();
    }
  }
  void Finish() {
    while (written_ + used_ < limit_) {
      const size_t n = std::min(kSize - used_, static_cast<size_t>(limit_ - written_ - used_));
      std::memset(buffer_.data() + used_, 'x', n);
      used_ += n;
      if (used_ == kSize) Flush();
    }
    Flush();
  }

 private:
  static constexpr size_t kSize = 256 * 1024;
  void Flush() {
    for (size_t done = 0; done < used_;) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
      if (n <= 0) Die("cannot write the output");
      done += static_cast<size_t>(n);
    }
    written_ += used_;
    used_ = 0;
  }
  int fd_;
  uint64_t limit_;
  uint64_t written_ = 0;
  size_t used_ = 0;
  std::vector<char> buffer_;
};

struct Counts {
  uint64_t rows = 0;
  uint64_t bytes = 0;
};

// Every column of the current row into the output (text and blobs) or the
// counts (numbers).
void TakeRow(sqlite3_stmt* s, Output& out, Counts& counts) {
  ++counts.rows;
  for (int i = 0, n = sqlite3_column_count(s); i < n; ++i) {
    const int type = sqlite3_column_type(s, i);
    if (type == SQLITE_BLOB || type == SQLITE_TEXT) {
      const void* p = type == SQLITE_BLOB ? sqlite3_column_blob(s, i) : sqlite3_column_text(s, i);
      const int size = sqlite3_column_bytes(s, i);
      counts.bytes += static_cast<uint64_t>(size);
      out.Put(p, static_cast<size_t>(size));
    } else {
      counts.bytes += static_cast<uint64_t>(sqlite3_column_int64(s, i) & 1);
    }
  }
}

int Steps(sqlite3_stmt* s, Output& out, Counts& counts) {
  int rows = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    TakeRow(s, out, counts);
    ++rows;
  }
  if (rc != SQLITE_DONE) Die(std::string("cannot read: ") + sqlite3_errstr(rc));
  return rows;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Die("usage: bench-floor STORE OUTPUT_FILE OUTPUT_BYTES");
  // As the conversion opens stores: no allocation statistics, read-only and
  // immutable, without the connection mutex.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(ln::StoreUri(argv[1]).c_str(), &db,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    Die(std::string("cannot open ") + argv[1]);
  Output out(argv[2], std::strtoull(argv[3], nullptr, 10));
  Counts counts;
  {
    Statement views(
        db,
        "SELECT v.note_id, v.name, v.is_folder, v.view_type, v.entry_count, v.fault_open, "
        "v.fault_entry, n.unid, v.position FROM views v JOIN notes n ON n.note_id = v.note_id "
        "ORDER BY v.position");
    Statement entries(
        db,
        "SELECT position, note_id, unread FROM view_entries WHERE view_id = ?1 ORDER BY position");
    Statement view_sum(db, "SELECT checksum FROM view_checksums WHERE view_id = ?1");
    Statement note(db,
                   "SELECT note_class, unid, form, created, modified, flags, attachment_count "
                   "FROM notes WHERE note_id = ?1");
    Statement note_sum(db, "SELECT checksum FROM note_checksums WHERE note_id = ?1");
    Statement items(
        db,
        "SELECT name, type, flags, sealed, value_size, value, blob_id, "
        "(SELECT length(bytes) FROM blobs WHERE blobs.blob_id = items.blob_id), seq, checksum "
        "FROM items WHERE note_id = ?1 ORDER BY seq");
    Statement blob(db, "SELECT bytes FROM blobs WHERE blob_id = ?1");
    Statement attachments(
        db,
        "SELECT name, size, fault, blob_id, seq, checksum FROM attachments WHERE note_id = ?1 "
        "ORDER BY seq");

    std::vector<int64_t> view_ids;
    {
      sqlite3_stmt* s = views.get();
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        TakeRow(s, out, counts);
        view_ids.push_back(sqlite3_column_int64(s, 0));
      }
      if (rc != SQLITE_DONE) Die("cannot read the views");
    }
    std::unordered_set<int64_t> seen;
    std::vector<int64_t> notes;
    std::vector<char> piece(1 << 16);
    auto read_note = [&](int64_t id) {
      Steps(note.With(id), out, counts);
      Steps(note_sum.With(id), out, counts);
      sqlite3_stmt* s = items.With(id);
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        TakeRow(s, out, counts);
        if (sqlite3_column_type(s, 5) == SQLITE_NULL)
          Steps(blob.With(sqlite3_column_int64(s, 6)), out, counts);
      }
      if (rc != SQLITE_DONE) Die("cannot read items");
      s = attachments.With(id);
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        TakeRow(s, out, counts);
        // As the conversion reads attachments: in 64 KiB pieces.
        sqlite3_blob* b = nullptr;
        if (sqlite3_blob_open(db, "main", "blobs", "bytes", sqlite3_column_int64(s, 3), 0, &b) !=
            SQLITE_OK)
          Die("cannot open an attachment");
        const int size = sqlite3_blob_bytes(b);
        for (int offset = 0; offset < size;) {
          const int n = std::min(static_cast<int>(piece.size()), size - offset);
          if (sqlite3_blob_read(b, piece.data(), n, offset) != SQLITE_OK)
            Die("cannot read an attachment");
          out.Put(piece.data(), static_cast<size_t>(n));
          counts.bytes += static_cast<uint64_t>(n);
          offset += n;
        }
        sqlite3_blob_close(b);
      }
      if (rc != SQLITE_DONE) Die("cannot read attachments");
    };
    for (int64_t view : view_ids) {
      read_note(view);
      Steps(view_sum.With(view), out, counts);
      sqlite3_stmt* s = entries.With(view);
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        TakeRow(s, out, counts);
        if (sqlite3_column_type(s, 1) == SQLITE_NULL) continue;
        const int64_t id = sqlite3_column_int64(s, 1);
        if (seen.insert(id).second) notes.push_back(id);
      }
      if (rc != SQLITE_DONE) Die("cannot read view entries");
    }
    // Each form once with its fields, then each document once, in the
    // order the views first list them.
    Statement forms(db, "SELECT note_id FROM forms");
    Statement fields(
        db, "SELECT name, field_type FROM form_fields WHERE form_id = ?1 ORDER BY position");
    std::vector<int64_t> form_ids;
    while (sqlite3_step(forms.get()) == SQLITE_ROW)
      form_ids.push_back(sqlite3_column_int64(forms.get(), 0));
    for (int64_t id : form_ids) {
      read_note(id);
      Steps(fields.With(id), out, counts);
    }
    for (int64_t id : notes) read_note(id);
  }
  out.Finish();
  sqlite3_close(db);
  std::printf("floor: %llu rows, %llu bytes read, %.3f s CPU\n",
              static_cast<unsigned long long>(counts.rows),
              static_cast<unsigned long long>(counts.bytes), CpuSeconds());
  return 0;
}
