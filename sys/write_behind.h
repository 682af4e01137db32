// Keeps a long sequential output from filling the page cache. Without it a
// run that writes gigabytes leaves them all as cached, mostly dirty pages:
// the kernel must find a fresh page for every 4 KiB written (evicting the
// user's cache, and on a virtual machine faulting each page in from the
// host), and the disk catches up only at the end. Here, every `window`
// bytes the disk write of that stretch is started, and the stretch before
// it, by then mostly on disk, is waited for and dropped from the cache, so
// the file keeps reusing the same few megabytes of memory.
#pragma once

#include <cstddef>
#include <deque>

namespace sys {

class WriteBehind {
 public:
  // Measured on a 8 GB conversion: 8 to 32 MiB windows take the same
  // time; 2 MiB and 128 MiB are slower.
  static constexpr long long kDefaultWindow = 32ll << 20;

  explicit WriteBehind(long long window = kDefaultWindow) : window_(window) {}

  // Starts following `fd`, which is written sequentially from `offset` on
  // (forgetting a failure of the file followed before).
  void Follow(int fd, long long offset);
  // Stops following (before the descriptor is closed). The last stretches
  // stay cached and are written by the kernel as usual. False when the
  // system said a stretch of the file did not reach the disk.
  bool Stop();

  // The file now ends at `end` after an append.
  void Grown(long long end);
  // The file was cut back to `end`.
  void CutTo(long long end);

 private:
  long long window_;
  int fd_ = -1;
  // [dropped_, started_) is being written to disk; [started_, end) is not
  // yet handed to the disk.
  long long dropped_ = 0;
  long long started_ = 0;
  bool failed_ = false;
};

// The same for many files written whole one after another (a message per
// file). A file of at least `kLeastSize` bytes has its disk write started
// when it is finished, and a duplicate of its descriptor is kept; once the
// kept files hold more than `window` bytes, the oldest are waited for,
// dropped from the cache and closed. Smaller files are left to the
// kernel, which writes them out together. Only the cache is managed: a
// file already written whole and closed is not reported again.
class WriteBehindFiles {
 public:
  static constexpr long long kLeastSize = 1ll << 20;

  explicit WriteBehindFiles(long long window = WriteBehind::kDefaultWindow) : window_(window) {}
  ~WriteBehindFiles();
  WriteBehindFiles(const WriteBehindFiles&) = delete;
  WriteBehindFiles& operator=(const WriteBehindFiles&) = delete;

  // `fd`'s file was written whole and holds `size` bytes; called before it
  // is closed.
  void Finished(int fd, long long size);

 private:
  struct Kept {
    int Fd;
    long long Size;
  };
  void DropOldest();

  long long window_;
  std::deque<Kept> kept_;
  long long kept_bytes_ = 0;
};

}  // namespace sys
