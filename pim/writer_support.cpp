#include "pim/writer_support_p.h"

#include <stdexcept>

namespace pim::detail {

sys::TempFolder* TempFolderOrNull(app::CLotusNotesApp& settings) {
  try {
    return &settings.Temp();
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

void LogOutputFailure(app::LogWriter& log, std::string_view line) {
  log.CountError();
  log.Write(line);
}

}  // namespace pim::detail
