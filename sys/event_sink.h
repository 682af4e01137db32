// The event list of the progress window: one row per logged event.
#pragma once

#include <string>

namespace sys {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Appends a row with `text` at the end of the list.
  virtual void AddEvent(const std::string& text) = 0;
};

}  // namespace sys
