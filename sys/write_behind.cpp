#include "sys/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sys {
namespace {

// Whether a failed sync_file_range means written bytes did not reach the
// disk, rather than that the file cannot be handed over this way (a pipe,
// a device, a file system without the call) or memory ran short.
bool LostWrites(int error) { return error == EIO || error == ENOSPC || error == EDQUOT; }

}  // namespace

void WriteBehind::Follow(int fd, long long offset) {
  fd_ = fd;
  dropped_ = started_ = offset;
  failed_ = false;
}

bool WriteBehind::Stop() {
  const bool reached = !failed_;
  fd_ = -1;
  failed_ = false;
  return reached;
}

void WriteBehind::Grown(long long end) {
  while (fd_ >= 0 && end - started_ >= window_) {
    // A file that cannot be handed over is then written as any other.
    if (::sync_file_range(fd_, started_, window_, SYNC_FILE_RANGE_WRITE) != 0) {
      failed_ = failed_ || LostWrites(errno);
      fd_ = -1;
      return;
    }
    if (started_ > dropped_) {
      if (::sync_file_range(fd_, dropped_, started_ - dropped_,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
          LostWrites(errno))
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
  ::sync_file_range(
      file.Fd, 0, file.Size,
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  ::posix_fadvise(file.Fd, 0, file.Size, POSIX_FADV_DONTNEED);
  ::close(file.Fd);
}

}  // namespace sys
