/*
 * Holds what the writers share: an output failure is logged before it is counted, and a fetched
 * attachment's result is logged, with a thrown LNError counting as unreadable bytes.
 */
#include "pim/writer_support_p.h"

namespace pim::detail {

void LogOutputFailure(app::LogWriter& log, std::string_view line) {
  log.Write(line);
  log.CountError();
}

bool FetchToEmbed(const notes::Attachment& attachment, app::LogWriter& log, std::string& bytes) {
  bool read = false;
  try {
    read = attachment.Fetch(notes::kAnySize, bytes);
  } catch (const LNError&) {
    read = false;
  }
  if (read) {
    app::LogAttachedFileName(log, attachment.Name);
    return true;
  }
  app::LogFileNotDumped(log, attachment.Name);
  return false;
}

}  // namespace pim::detail
