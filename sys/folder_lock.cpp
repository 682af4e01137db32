#include "sys/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sys {

namespace {

std::string FileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISLNK(mode)) return "is a symbolic link";
  if (S_ISFIFO(mode)) return "is a pipe";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  return "is not a regular file";
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) : path_(folder + kFileName) {
  // Never through a link, and never blocking on a pipe of that name.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    const int open_error = errno;
    struct stat st;
    error_ = ::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? FileKindText(st.st_mode)
                                                                      : std::strerror(open_error);
    return;
  }
  struct stat st;
  const bool stated = ::fstat(fd_, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    error_ = stated ? FileKindText(st.st_mode) : std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      state_ = State::Busy;
      char text[32] = {};
      const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
      holder_ = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    } else {
      error_ = std::strerror(errno);
    }
    ::close(fd_);
    fd_ = -1;
    return;
  }
  state_ = State::Acquired;
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0) {
    const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
    (void)written;
  }
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  // The holder's number goes with the lock; the file stays, so every run
  // locks the same inode, and closing releases the flock.
  if (::ftruncate(fd_, 0) != 0) {
    // A lock file that keeps a stale number only misnames a holder.
  }
  ::close(fd_);
}

}  // namespace sys
