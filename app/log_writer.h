// What the readers and writers below the engine see of the run log: they
// append their own lines and count their own warnings and errors.
#pragma once

#include <string>
#include <string_view>

namespace app {

// A text taken from a document (a subject, a name, a file name) as it may
// go into the run log or the event list: every control character becomes
// a blank, so no document can start a line of its own there and forge a
// warning, an error or a total.
inline std::string LogSafe(std::string_view text) {
  std::string safe(text);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return safe;
}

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

// An attached file named in the log's list of a document's files: its
// name and ",".
inline void LogAttachedFileName(LogWriter& log, std::string_view name) {
  log.Write(LogSafe(name) + ",");
}

// A file of a document that was not written: "ERROR: " + name + " is not
// dump." and one error counted, after the line, so that the problems
// report's row names it.
inline void LogFileNotDumped(LogWriter& log, std::string_view name) {
  log.Write("ERROR: " + LogSafe(name) + " is not dump.\r\n");
  log.CountError();
}

}  // namespace app
