#include "pim/writer_support_p.h"

namespace pim::detail {

void LogOutputFailure(app::LogWriter& log, std::string_view line) {
  log.CountError();
  log.Write(line);
}

bool FetchToEmbed(const notes::Attachment& attachment, app::LogWriter& log, std::string& bytes) {
  bool read = false;
  try {
    read = attachment.Fetch(notes::kAnySize, bytes);
  } catch (const LNError&) {
    read = false;
  }
  if (read) {
    log.Write(app::LogSafe(attachment.Name) + ",");
    return true;
  }
  log.CountError();
  log.Write("ERROR: " + app::LogSafe(attachment.Name) + " is not dump.\r\n");
  return false;
}

}  // namespace pim::detail
