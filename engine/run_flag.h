// The running flag of one job: raised when the job starts and lowered once
// when its work ends, on every path. The windows read the flag to know that
// a task runs; a stop request is a separate signal (JobRunner::RequestStop).
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

class RunFlag {
 public:
  explicit RunFlag(std::atomic<std::int32_t>& flag) : flag_(flag) {}
  RunFlag(const RunFlag&) = delete;
  RunFlag& operator=(const RunFlag&) = delete;

  void Raise() {
    raised_ = true;
    flag_ = 1;
  }
  // Lowers the flag if this job raised it and has not lowered it yet: the
  // work may end before its closing message box, and the job's end lowers
  // it in any case.
  void Lower() {
    if (raised_.exchange(false)) flag_ = 0;
  }

 private:
  std::atomic<std::int32_t>& flag_;
  std::atomic<bool> raised_{false};
};

// Lowers a job's flag when the worker leaves the scope, however it leaves.
class EndOfWork {
 public:
  explicit EndOfWork(RunFlag& flag) : flag_(flag) {}
  ~EndOfWork() { flag_.Lower(); }
  EndOfWork(const EndOfWork&) = delete;
  EndOfWork& operator=(const EndOfWork&) = delete;

 private:
  RunFlag& flag_;
};

}  // namespace engine
