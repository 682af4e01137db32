// What the progress window does, without the window: the event list, the
// item and folder bars driven by the run's messages, Stop, the end of the
// run and Exit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "engine/run_log.h"
#include "sys/prompter.h"
#include "ui/desktop.h"

namespace ui {

struct BarState {
  int Low = 0;
  int High = 100;
  int Pos = 0;
};

class MigrationRules {
 public:
  MigrationRules(app::CLotusNotesApp& app, engine::RunLog& log, sys::Prompter& prompter,
                 Desktop& desktop)
      : app_(app), log_(log), prompter_(prompter), desktop_(desktop) {}

  // Handles one of the run's bar messages (0x403 to 0x406); false for any
  // other message. The bounds arrive as 16-bit values.
  bool HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  void AppendEvent(const std::string& text) { events_.push_back(text); }

  // Stop: asks, then clears both run flags; `request_stop` tells the job.
  void Stop(const std::function<void()>& request_stop);
  // The run has ended (also after Stop): Exit usable, bars and Stop gone.
  void RunEnded();
  // Exit: asks, then `end_session` (the exporter lets its database go),
  // the closing log line, the log path, the end of the application.
  void Exit(const std::function<void()>& end_session);
  // Escape: while the run works, a Stop without the question after which
  // the application ends once the run has ended; afterwards the end at once.
  void Escape(const std::function<void()>& request_stop);

  const std::vector<std::string>& Events() const { return events_; }
  const BarState& ItemBar() const { return item_bar_; }
  const BarState& FolderBar() const { return folder_bar_; }
  bool Running() const { return running_; }
  bool ExitEnabled() const { return !running_; }
  bool BarsAndStopVisible() const { return running_; }

 private:
  app::CLotusNotesApp& app_;
  engine::RunLog& log_;
  sys::Prompter& prompter_;
  Desktop& desktop_;
  std::vector<std::string> events_;
  BarState item_bar_, folder_bar_;
  bool running_ = true;
  bool quit_when_ended_ = false;
};

}  // namespace ui
