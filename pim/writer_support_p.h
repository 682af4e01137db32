// What the calendar, contact and group writers share beyond files: the
// private temp folder when it can be had, and the failure of an output
// file.
#pragma once

#include <string_view>

#include "app/log_writer.h"
#include "app/lotus_notes_app.h"
#include "sys/temp_folder.h"

namespace pim::detail {

// The application's private temp folder, or null when it cannot be
// created (then nothing can be detached or embedded).
sys::TempFolder* TempFolderOrNull(app::CLotusNotesApp& settings);

// An output file that could not be created or written: counts one error
// and writes the writer's own line.
void LogOutputFailure(app::LogWriter& log, std::string_view line);

}  // namespace pim::detail
