// The single-instance lock of the windowed program: an exclusive flock on
// PELLITRANEv1.lock, held for the life of the process.
#pragma once

#include <string>

namespace sys {

class InstanceLock {
 public:
  // Takes the lock in $XDG_RUNTIME_DIR, or the temp directory when that is
  // missing or not writable. Never blocks.
  InstanceLock();
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another process holds the lock already.
  bool Acquired() const { return acquired_; }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  bool acquired_ = false;
  std::string path_;
};

}  // namespace sys
