#include "sys/write_behind.h"

#include <fcntl.h>

#include <algorithm>

namespace sys {

void WriteBehind::Follow(int fd, long long offset) {
  fd_ = fd;
  dropped_ = started_ = offset;
}

void WriteBehind::Grown(long long end) {
  while (fd_ >= 0 && end - started_ >= window_) {
    // A pipe, a device or a file system without the call says so at the
    // first stretch; the file is then written as any other.
    if (::sync_file_range(fd_, started_, window_, SYNC_FILE_RANGE_WRITE) != 0) {
      fd_ = -1;
      return;
    }
    if (started_ > dropped_) {
      // Only the cache is managed here: a failed disk write stays the
      // kernel's to report, as it would be without this.
      ::sync_file_range(fd_, dropped_, started_ - dropped_,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      ::posix_fadvise(fd_, dropped_, started_ - dropped_, POSIX_FADV_DONTNEED);
    }
    dropped_ = started_;
    started_ += window_;
  }
}

void WriteBehind::CutTo(long long end) {
  started_ = std::min(started_, end);
  dropped_ = std::min(dropped_, end);
}

}  // namespace sys
