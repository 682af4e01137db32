// What the calendar, contact and group writers share: the output file,
// created before anything else happens, and its failure.
#pragma once

#include <string>
#include <string_view>

#include "app/log_writer.h"
#include "notes/attachment.h"
#include "sys/whole_file.h"

namespace pim::detail {

// An output file that could not be created or written: writes the
// writer's own line and counts one error (after the line, so that the
// problems report's row names it).
void LogOutputFailure(app::LogWriter& log, std::string_view line);

// The bytes of an attached file to embed: true with its name logged
// ("name,"); false, when they cannot be had, with "ERROR: name is not
// dump." logged and one error counted.
bool FetchToEmbed(const notes::Attachment& attachment, app::LogWriter& log, std::string& bytes);

// Creates the output file at `path`, then fills it with the bytes that
// `write_bytes(std::string&)` produces. The file is created first so that a
// path that cannot be written costs no writing and no log lines. A file
// that could not be created or written gets `failure_line` and one error.
template <typename WriteBytes>
bool WriteOutputFile(const std::string& path, app::LogWriter& log, std::string_view failure_line,
                     WriteBytes write_bytes) {
  sys::OutputFile file;
  if (!file.Create(path)) {
    LogOutputFailure(log, failure_line);
    return false;
  }
  std::string bytes;
  write_bytes(bytes);
  if (!file.Finish(bytes)) {
    LogOutputFailure(log, failure_line);
    return false;
  }
  return true;
}

}  // namespace pim::detail
