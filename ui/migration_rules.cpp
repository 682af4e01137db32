/*
 * Keeps the progress window's state: bar values from worker messages, the run's event rows, and
 * the Stop, Escape and Exit choices. A stop question can still be open when the run ends. RunEnded
 * then closes it through CloseQuestion, and AskToStop tells the outcome once the box returns,
 * prefixed by the first-ended message. An Escape after a stop has already been asked only marks
 * the program to quit when the run ends.
 */
#include "ui/migration_rules.h"

#include "sys/message_target.h"
#include "ui/end_application.h"
#include "ui/window_texts.h"

namespace ui {
namespace {

// Bar values are clamped to 65535: 70000 shows as 65535.
int Bound16(std::uintmax_t value) { return value > 0xFFFF ? 0xFFFF : static_cast<int>(value); }

}  // namespace

bool MigrationRules::HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case sys::WM_PROGRESS_FOLDER_SETPOS:
      folder_bar_.Pos = Bound16(wParam);
      return true;
    case sys::WM_PROGRESS_FOLDER_SETRANGE:
      folder_bar_.Low = Bound16(wParam);
      // The range's low comes in wParam and its high in lParam.
      folder_bar_.High = Bound16(static_cast<std::uintptr_t>(lParam));
      return true;
    case sys::WM_PROGRESS_ITEM_SETPOS:
      item_bar_.Pos = Bound16(wParam);
      return true;
    case sys::WM_PROGRESS_ITEM_SETRANGE:
      item_bar_.Low = Bound16(wParam);
      item_bar_.High = Bound16(static_cast<std::uintptr_t>(lParam));
      return true;
    default:
      return false;
  }
}

RunOutcome DescribeRunEnd(const engine::JobResult& result, bool has_problems_report) {
  RunOutcome outcome;
  // A stop wins over errors for the event and icon; a run with neither has no event and shows the
  // closing message.
  if (result.Stopped) {
    outcome.Event = result.Run.StopSummary.empty() ? std::string(kSelectedExportStopped)
                                                   : result.Run.StopSummary + ".";
    outcome.Icon = sys::PromptIcon::Warning;
  } else if (result.Errors > 0) {
    outcome.Event = kRunEndedWithErrors;
    outcome.Icon = sys::PromptIcon::Error;
  }
  outcome.Text = outcome.Event.empty() ? std::string(kRunClosingMessage) : outcome.Event;
  // With 2 errors and 1 warning this adds "Errors: 2, warnings: 1."
  if (result.Errors > 0 || result.Warnings > 0)
    outcome.Text += "\nErrors: " + std::to_string(result.Errors) +
                    ", warnings: " + std::to_string(result.Warnings) + ".";
  if (result.Errors > 0 && has_problems_report) {
    outcome.Text += "\n\n" + std::string(kOpenProblemsReportQuestion);
    outcome.OfferProblemsReport = true;
  }
  return outcome;
}

void RunPrompter::ShowMessage(const std::string& text, const std::string& caption,
                              sys::PromptIcon icon) {
  // The plain closing message is left out, so a run without problems ends without a box.
  if (text != kRunClosingMessage) prompter_.ShowMessage(text, caption, icon);
}

void MigrationRules::Stop(const std::function<void()>& request_stop) {
  AskToStop(request_stop, false);
}

void MigrationRules::AskToStop(const std::function<void()>& request_stop, bool end_program) {
  // Nothing is asked once the run has ended, and no second question while one is open.
  if (!running_ || asking_) return;
  // Stopped already and finishing its document: Escape only adds the end.
  if (stop_asked_) {
    if (end_program) quit_when_ended_ = true;
    return;
  }
  asking_ = true;
  const bool yes = prompter_.AskYesNo(kStopQuestion, app::kProductTitle);
  asking_ = false;
  // The run ended while the box was open and RunEnded skipped the outcome, so it is told here
  // whatever the answer.
  if (!running_) return TellOutcome(std::string(kRunEndedFirstMessage) + "\n\n");
  if (!yes) return;
  stop_asked_ = true;
  app_.ConversionActive = 0;
  if (end_program) quit_when_ended_ = true;
  if (request_stop) request_stop();
}

void MigrationRules::RunEnded(const engine::JobResult& result) {
  running_ = false;
  result_ = result;
  // A quit asked for through Escape skips the outcome box.
  if (quit_when_ended_) return desktop_.Quit(0);
  if (StateChanged) StateChanged();
  // The question goes first; its caller tells the outcome once it returns.
  if (asking_) {
    if (CloseQuestion) CloseQuestion();
    return;
  }
  TellOutcome("");
}

void MigrationRules::TellOutcome(const std::string& before) {
  const std::string report = app_.Problems.Path();
  const RunOutcome outcome = DescribeRunEnd(result_, !report.empty());
  if (!outcome.Event.empty()) events_.push_back(outcome.Event);
  const std::string text = before + outcome.Text;
  if (!outcome.OfferProblemsReport)
    return prompter_.ShowMessage(text, app::kProductTitle, outcome.Icon);
  if (prompter_.AskYesNo(text, app::kProductTitle)) desktop_.OpenAddress("file://" + report);
}

void MigrationRules::Exit(const std::function<void()>& end_session) {
  if (running_) return;
  if (!prompter_.AskYesNo(kCloseQuestion, app::kProductTitle)) return;
  if (end_session) end_session();
  EndApplication(app_, log_, prompter_, desktop_);
}

void MigrationRules::Escape(const std::function<void()>& request_stop) {
  if (!running_) return desktop_.Quit(0);
  AskToStop(request_stop, true);
}

}  // namespace ui
