// How a worker reaches a window: every change of a control, every message
// box and every question runs on the window's own thread. The windows
// queue the call onto their thread, and the worker waits for it only when
// it needs an answer or must know it has been seen (see WindowCallBatch);
// tests run it in place.
#pragma once

#include <chrono>
#include <functional>

namespace ui {

class WindowThread {
 public:
  virtual ~WindowThread() = default;
  // Runs `call` on the window thread and returns once it has run. Called
  // on the window thread itself, it runs `call` at once.
  virtual void Call(std::function<void()> call) = 0;
  // Queues `call` onto the window thread and returns at once.
  virtual void Post(std::function<void()> call) = 0;
  // Queues `call` to run on the window thread once `delay` has passed and
  // returns at once. Without a clock of its own a thread runs it like Post.
  virtual void PostLater(std::chrono::milliseconds delay, std::function<void()> call) {
    (void)delay;
    Post(std::move(call));
  }
};

// Runs every call in place: for tests and for code that is already on the
// window thread.
class InPlaceWindowThread : public WindowThread {
 public:
  void Call(std::function<void()> call) override { call(); }
  void Post(std::function<void()> call) override { call(); }
};

}  // namespace ui
