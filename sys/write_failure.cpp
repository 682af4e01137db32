/*
 * Keeps the reasons of write failures: the last one per thread, for whoever reports it, and the
 * first full-disk failure for the whole process. The full-disk failure sits behind a mutex, with
 * an atomic flag for checks that take no lock.
 */
#include "sys/write_failure.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace sys {
namespace {

// thread_local, so concurrent writers never see each other's failures.
thread_local std::optional<WriteFailure> last_failure;

std::atomic<bool> disk_full{false};
std::mutex disk_full_mutex;
std::optional<WriteFailure> first_full;  // guarded by disk_full_mutex

}  // namespace

bool IsDiskFull(int error) {
  return error == ENOSPC
#ifdef EDQUOT
         || error == EDQUOT
#endif
      ;
}

void NoteWriteFailure(const std::string& path, int error) {
  if (error == 0) return;
  // The caller may still read errno for its own line.
  const int saved = errno;
  last_failure = WriteFailure{path, error};
  if (IsDiskFull(error)) {
    std::lock_guard lock(disk_full_mutex);
    // Later full-disk failures only set the flag; the first path stays the one reported.
    if (!first_full) first_full = WriteFailure{path, error};
    disk_full = true;
  }
  errno = saved;
}

std::optional<WriteFailure> TakeWriteFailure() {
  std::optional<WriteFailure> failure = std::move(last_failure);
  last_failure.reset();
  return failure;
}

void ClearWriteFailure() { last_failure.reset(); }

std::optional<WriteFailure> DiskFullFailure() {
  std::lock_guard lock(disk_full_mutex);
  return first_full;
}

bool DiskFullNoted() { return disk_full; }

void ClearDiskFull() {
  std::lock_guard lock(disk_full_mutex);
  first_full.reset();
  disk_full = false;
}

}  // namespace sys
