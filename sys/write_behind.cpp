#include "sys/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace sys {

void WriteBehind::Follow(int fd, long long offset) {
  fd_ = fd;
  dropped_ = started_ = offset;
  failed_ = false;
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
      if (::sync_file_range(fd_, dropped_, started_ - dropped_,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
        failed_ = true;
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

WriteBehindFiles::~WriteBehindFiles() {
  for (const Kept& file : kept_) ::close(file.Fd);
}

void WriteBehindFiles::Finished(int fd, long long size) {
  if (size < kLeastSize) return;
  if (::sync_file_range(fd, 0, size, SYNC_FILE_RANGE_WRITE) != 0) return;
  const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return;
  kept_.push_back(Kept{kept, size});
  kept_bytes_ += size;
  while (kept_bytes_ > window_ && kept_.size() > 1) DropOldest();
}

void WriteBehindFiles::DropOldest() {
  const Kept file = kept_.front();
  kept_.pop_front();
  kept_bytes_ -= file.Size;
  ::sync_file_range(file.Fd, 0, file.Size,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  ::posix_fadvise(file.Fd, 0, file.Size, POSIX_FADV_DONTNEED);
  ::close(file.Fd);
}

}  // namespace sys
