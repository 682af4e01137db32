// How a worker reaches a window: every change of a control, every message
// box and every question runs on the window's own thread. The windows
// queue the call onto their thread and block the worker until it has run;
// tests run it in place.
#pragma once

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
};

// Runs every call in place: for tests and for code that is already on the
// window thread.
class InPlaceWindowThread : public WindowThread {
 public:
  void Call(std::function<void()> call) override { call(); }
  void Post(std::function<void()> call) override { call(); }
};

}  // namespace ui
