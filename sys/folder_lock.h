// An exclusive lock on an output folder while one run writes it: an flock
// on a lock file inside the folder that also names the holding process, so
// a second run that would write the same folder can say who holds it.
#pragma once

#include <string>

namespace sys {

class FolderLock {
 public:
  // Takes the lock on `folder` (ending in "/") without waiting.
  explicit FolderLock(const std::string& folder);
  // Releases the lock and removes the lock file.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  static constexpr const char* kFileName = ".pellitrane.lock";

  // False when another process holds the lock.
  bool Acquired() const { return acquired_; }
  // When not acquired: the process ID written by the holder (0 if unknown).
  long Holder() const { return holder_; }

 private:
  int fd_ = -1;
  bool acquired_ = false;
  long holder_ = 0;
  std::string path_;
};

}  // namespace sys
