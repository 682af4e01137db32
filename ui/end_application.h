// How Close and Exit end the application after their Yes: the closing line
// in the run log, the log's path in a box, then the end with status 0.
#pragma once

#include "app/lotus_notes_app.h"
#include "engine/run_log.h"
#include "sys/prompter.h"
#include "ui/desktop.h"

namespace ui {

void EndApplication(app::CLotusNotesApp& app, engine::RunLog& log, sys::Prompter& prompter,
                    Desktop& desktop);

}  // namespace ui
