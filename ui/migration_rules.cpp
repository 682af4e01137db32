#include "ui/migration_rules.h"

#include "sys/message_target.h"
#include "ui/end_application.h"
#include "ui/window_texts.h"

namespace ui {
namespace {

int Bound16(std::uintmax_t value) { return value > 0xFFFF ? 0xFFFF : static_cast<int>(value); }

}  // namespace

bool MigrationRules::HandleMessage(unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  switch (message) {
    case sys::WM_PROGRESS_FOLDER_SETPOS:
      folder_bar_.Pos = Bound16(wParam);
      return true;
    case sys::WM_PROGRESS_FOLDER_SETRANGE:
      folder_bar_.Low = Bound16(wParam);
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

void MigrationRules::Stop(const std::function<void()>& request_stop) {
  if (!app_.TaskRunning) return;
  if (!prompter_.AskYesNo(kStopQuestion, app::kProductTitle)) return;
  app_.TaskRunning = 0;
  app_.ConversionActive = 0;
  if (request_stop) request_stop();
}

void MigrationRules::RunEnded() {
  running_ = false;
  app_.TaskRunning = 0;
  if (quit_when_ended_) desktop_.Quit(0);
}

void MigrationRules::Exit(const std::function<void()>& end_session) {
  if (running_) return;
  if (!prompter_.AskYesNo(kCloseQuestion, app::kProductTitle)) return;
  if (end_session) end_session();
  EndApplication(app_, log_, prompter_, desktop_);
}

void MigrationRules::Escape(const std::function<void()>& request_stop) {
  if (!running_) return desktop_.Quit(0);
  app_.TaskRunning = 0;
  app_.ConversionActive = 0;
  quit_when_ended_ = true;
  if (request_stop) request_stop();
}

}  // namespace ui
