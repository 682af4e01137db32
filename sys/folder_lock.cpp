#include "sys/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sys {

FolderLock::FolderLock(const std::string& folder) : path_(folder + kFileName) {
  // Never through a link: a planted one must not lead the truncation below elsewhere.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A folder where no lock file can be made cannot be written either; the
  // writers report that for each document.
  if (fd_ < 0) {
    acquired_ = true;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    holder_ = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  acquired_ = true;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0) {
    const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
    (void)written;
  }
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  // Removed while still held, so no other run can take a stale file.
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace sys
