/*
 * When the log file is open, writes its closing line and shows the log's path in a box; then quits
 * with status 0.
 */
#include "ui/end_application.h"

#include "ui/window_texts.h"

namespace ui {

void EndApplication(app::CLotusNotesApp& app, engine::RunLog& log, sys::Prompter& prompter,
                    Desktop& desktop) {
  if (app.LogFile.IsOpen()) {
    log.Write(kClosedLogLine);
    prompter.ShowMessage(kLogFilePathPrefix + app.LogFilePath, app::kProductTitle,
                         sys::PromptIcon::Information);
  }
  desktop.Quit(0);
}

}  // namespace ui
