// What the progress window does, without the window: the event list, the
// item and folder bars driven by the run's messages, Stop, the end of the
// run and Exit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "engine/job_runner.h"
#include "engine/run_log.h"
#include "sys/prompter.h"
#include "ui/desktop.h"

namespace ui {

struct BarState {
  int Low = 0;
  int High = 100;
  int Pos = 0;
};

// What the window says when a run has ended, from the run's real totals:
// stopped (and how far it got), ended with errors, or completed.
struct RunOutcome {
  std::string Text;   // the message box
  std::string Event;  // the last row of the event list; "" when the run's own says it
  sys::PromptIcon Icon = sys::PromptIcon::Information;
  bool OfferProblemsReport = false;  // ask to open it
};
RunOutcome DescribeRunEnd(const engine::JobResult& result, bool has_problems_report);

// The run's message boxes as the progress window shows them: the run's
// own closing message is left out, since the window tells the outcome.
class RunPrompter : public sys::Prompter {
 public:
  explicit RunPrompter(sys::Prompter& prompter) : prompter_(prompter) {}
  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    return prompter_.AskYesNo(text, caption);
  }

 private:
  sys::Prompter& prompter_;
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
  // When the run ends while the question is open, the question is closed
  // (CloseQuestion) and the window says that the run had ended.
  void Stop(const std::function<void()>& request_stop);
  // The run has ended (also after Stop): Exit usable, bars and Stop gone,
  // and the outcome told, with the offer to open the problems report
  // when errors were counted.
  void RunEnded(const engine::JobResult& result);
  // Exit: asks, then `end_session` (the exporter lets its database go),
  // the closing log line, the log path, the end of the application.
  void Exit(const std::function<void()>& end_session);
  // Escape (and closing the window): while the run works, the Stop
  // question, and on Yes the application ends once the run has ended;
  // afterwards the end at once.
  void Escape(const std::function<void()>& request_stop);

  // Closes the open Stop question as No (the window's message boxes).
  std::function<void()> CloseQuestion;
  // The run has ended and its state is set: the window shows it before
  // the outcome's message box.
  std::function<void()> StateChanged;

  const std::vector<std::string>& Events() const { return events_; }
  const BarState& ItemBar() const { return item_bar_; }
  const BarState& FolderBar() const { return folder_bar_; }
  bool Running() const { return running_; }
  bool ExitEnabled() const { return !running_; }
  bool BarsAndStopVisible() const { return running_; }
  bool Asking() const { return asking_; }

 private:
  void AskToStop(const std::function<void()>& request_stop, bool end_program);
  void TellOutcome(const std::string& before);

  app::CLotusNotesApp& app_;
  engine::RunLog& log_;
  sys::Prompter& prompter_;
  Desktop& desktop_;
  std::vector<std::string> events_;
  BarState item_bar_, folder_bar_;
  bool running_ = true;
  bool quit_when_ended_ = false;
  bool asking_ = false;
  // The user said Yes to the stop question; the run ends after its
  // current document.
  bool stop_asked_ = false;
  engine::JobResult result_;
};

}  // namespace ui
