// An exclusive lock on an output folder while one run writes it: an flock
// on a lock file inside the folder that also names the holding process, so
// a second run that would write the same folder can say who holds it.
//
// The lock file is a regular file opened without following a link, and it
// is never removed: a file unlinked while held would let the next run lock
// a new file of the same name while the first still writes. A lock file
// that cannot be opened or made (a directory or link of its name, no
// permission) is no lock at all, so the folder is not to be written then.
#pragma once

#include <string>

namespace sys {

class FolderLock {
 public:
  enum class State {
    Acquired,  // this run holds the folder
    Busy,      // another process holds it
    Unusable,  // no lock can be had there: see Error()
  };

  // Takes the lock on `folder` (ending in "/") without waiting.
  explicit FolderLock(const std::string& folder);
  // Releases the lock; its file stays for the next run.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  static constexpr const char* kFileName = ".pellitrane.lock";

  State GetState() const { return state_; }
  bool Acquired() const { return state_ == State::Acquired; }
  // When busy: the process ID written by the holder (0 if unknown).
  long Holder() const { return holder_; }
  // When unusable: why, in words ("is a directory", "Permission denied").
  const std::string& Error() const { return error_; }
  // The lock file's path.
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  State state_ = State::Unusable;
  long holder_ = 0;
  std::string error_;
  std::string path_;
};

}  // namespace sys
