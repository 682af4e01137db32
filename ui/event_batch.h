// Event rows from the worker on their way to the progress window's list:
// the worker appends without waiting, the window thread takes them all in
// order, so a run with many rows does not stop for each one.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class EventBatch {
 public:
  // Appends a row; true when the batch was empty, so the caller queues one
  // drain onto the window thread.
  bool Push(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.push_back(std::move(text));
    return rows_.size() == 1;
  }
  // Every row appended so far, oldest first.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(rows_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> rows_;
};

}  // namespace ui
