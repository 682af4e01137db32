// The worker thread of a window's own tasks (adding files, searching a
// folder tree). One task at a time; the window thread never waits for a
// task that may still be calling it.
#pragma once

#include <functional>
#include <thread>

namespace ui {

class TaskStarter {
 public:
  virtual ~TaskStarter() = default;
  // Runs `task` on a worker; returns at once.
  virtual void Start(std::function<void()> task) = 0;
};

// A std::thread per task. The window starts a task only after the previous
// one has made its last call to the window, so joining that one then is
// short and never waits for the window thread.
class TaskThread : public TaskStarter {
 public:
  TaskThread() = default;
  ~TaskThread() override {
    if (thread_.joinable()) thread_.join();
  }
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  void Start(std::function<void()> task) override {
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(std::move(task));
  }

 private:
  std::thread thread_;
};

// Runs the task in place, before Start returns: for tests.
class InPlaceTasks : public TaskStarter {
 public:
  void Start(std::function<void()> task) override { task(); }
};

}  // namespace ui
