#include "ui/window_call_batch.h"

#include <utility>

namespace ui {

WindowCallBatch::WindowCallBatch(WindowThread& thread, std::function<void()> after_batch)
    : thread_(thread),
      after_batch_(std::move(after_batch)),
      alive_(std::make_shared<WindowCallBatch*>(this)) {}

WindowCallBatch::~WindowCallBatch() = default;

void WindowCallBatch::Call(std::function<void()> call) {
  thread_.Call([&] {
    RunGathered();
    call();
  });
}

void WindowCallBatch::Post(std::function<void()> call) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = gathered_.empty();
    gathered_.push_back(std::move(call));
  }
  if (!first) return;
  thread_.PostLater(kDelay, [alive = std::weak_ptr<WindowCallBatch*>(alive_)] {
    if (std::shared_ptr<WindowCallBatch*> batch = alive.lock()) (*batch)->RunGathered();
  });
}

void WindowCallBatch::RunGathered() {
  // A gathered call that leads back here leaves the rest of its batch to
  // the run already under way, so the order holds.
  if (running_) return;
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    calls.swap(gathered_);
  }
  if (calls.empty()) return;
  running_ = true;
  for (std::function<void()>& call : calls) call();
  running_ = false;
  if (after_batch_) after_batch_();
}

}  // namespace ui
