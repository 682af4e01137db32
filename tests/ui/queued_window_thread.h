// A window thread for tests of windows whose jobs run on real workers: a
// worker's calls wait in a queue until the test thread, which plays the
// window thread, pumps them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/window_thread.h"

namespace testing_support {

class QueuedWindowThread : public ui::WindowThread {
 public:
  void Call(std::function<void()> call) override {
    if (std::this_thread::get_id() == owner_) return call();
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(mutex_);
    queue_.push_back([call = std::move(call), done] {
      call();
      *done = true;
    });
    changed_.notify_all();
    changed_.wait(lock, [&] { return *done; });
  }
  void Post(std::function<void()> call) override {
    if (hold_posting_worker && std::this_thread::get_id() != owner_) return Call(std::move(call));
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
    changed_.notify_all();
  }

  // A worker that posts waits until its call has run, so it goes no
  // further than what the window has seen: for tests that act at a given
  // point of a job.
  bool hold_posting_worker = false;

  // Runs queued calls on this thread until `done` holds; false after 30 s.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return false;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
      std::lock_guard lock(mutex_);
      changed_.notify_all();
    }
    return true;
  }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace testing_support
