// Why output did not reach the disk. Every writer of output files (mail,
// calendar, contact and group files, the run log, the problems report,
// markers and folders) notes the system's error here when a write fails,
// so the one who reports the failure can name the reason, and a full disk
// can stop the run instead of failing every document after it.
#pragma once

#include <cerrno>
#include <optional>
#include <string>

namespace sys {

struct WriteFailure {
  std::string Path;
  int Error = 0;  // the errno value
};

// The reason of the first step that failed in a write of several steps
// (write, flush, close, rename): wrap each step's success in it. Set errno
// to 0 before the first, so a step that fails without one gives EIO.
class FirstFailure {
 public:
  bool operator()(bool ok) {
    if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return ok;
  }
  int Error() const { return error_; }

 private:
  int error_ = 0;
};

// True for the errors that mean no byte more fits: ENOSPC and EDQUOT.
bool IsDiskFull(int error);

// Notes a failed write of `path` with `error` (an errno value; 0 is
// ignored) as the calling thread's last failure. The first failure of a
// full disk is also kept for the whole process until ClearDiskFull.
// errno is left as it was.
void NoteWriteFailure(const std::string& path, int error);

// The calling thread's last failure since it was last taken or cleared;
// taking it clears it.
std::optional<WriteFailure> TakeWriteFailure();
void ClearWriteFailure();

// The first write that found the disk full since the last clear, from any
// thread.
std::optional<WriteFailure> DiskFullFailure();
bool DiskFullNoted();
// Forgets a full disk, at the start of a run.
void ClearDiskFull();

}  // namespace sys
