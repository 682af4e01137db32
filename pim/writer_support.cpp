#include "pim/writer_support_p.h"

namespace pim::detail {

void LogOutputFailure(app::LogWriter& log, std::string_view line) {
  log.CountError();
  log.Write(line);
}

}  // namespace pim::detail
