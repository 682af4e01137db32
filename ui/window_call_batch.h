// Calls from a worker to a window that need no answer (progress, status
// texts, event rows, tree changes), gathered and run on the window thread
// in batches: the worker appends and goes on, and the window thread runs
// everything gathered, in order, at most a few times a second, then lets
// the window show the result once. A call that needs an answer or must be
// seen at once (a message box, a question, the end of a job) waits, and
// runs only after every call gathered before it, so the window never
// shows things out of order.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/window_thread.h"

namespace ui {

class WindowCallBatch : public WindowThread {
 public:
  // How long gathered calls may wait before the window thread runs them.
  static constexpr std::chrono::milliseconds kDelay{50};

  // `after_batch` runs on the window thread after each batch that ran
  // calls, for the window to show their result once.
  explicit WindowCallBatch(WindowThread& thread, std::function<void()> after_batch = nullptr);
  ~WindowCallBatch() override;
  WindowCallBatch(const WindowCallBatch&) = delete;
  WindowCallBatch& operator=(const WindowCallBatch&) = delete;

  // Any thread: runs every gathered call, then `call`, on the window
  // thread, and returns once they have run.
  void Call(std::function<void()> call) override;
  // Any thread: gathers `call` and returns at once; the first call of a
  // batch asks the window thread to run the batch shortly.
  void Post(std::function<void()> call) override;
  // Window thread: runs every gathered call, oldest first, then the
  // after-batch call. Calls gathered while it runs join the next batch.
  void RunGathered();
  // Window thread: true while RunGathered runs the gathered calls.
  bool Running() const { return running_; }

 private:
  WindowThread& thread_;
  std::function<void()> after_batch_;
  std::mutex mutex_;
  std::vector<std::function<void()>> gathered_;
  // Watched by the scheduled runs, which do nothing once the batch is
  // gone.
  std::shared_ptr<WindowCallBatch*> alive_;
  bool running_ = false;
};

}  // namespace ui
