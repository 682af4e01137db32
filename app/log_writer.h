// What the readers and writers below the engine see of the run log: they
// append their own lines and count their own warnings and errors.
#pragma once

#include <string>
#include <string_view>

namespace app {

class LogWriter {
 public:
  virtual ~LogWriter() = default;
  // Appends the text to the run log.
  virtual void Write(std::string_view text) = 0;
  // Appends a row to the progress window's event list, when there is one.
  virtual void AddEvent(const std::string& text) = 0;
  // The counting rule of every warning and error line.
  virtual void CountWarning() = 0;
  virtual void CountError() = 0;
};

}  // namespace app
