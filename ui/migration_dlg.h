// The progress window of a conversion run: the event list, the item and
// folder bars, Stop, and Exit once the run has ended. Workers reach it as a
// MessageTarget (a blocking call queued onto the window thread) and as an
// EventSink (rows queued without waiting, shown in order).
#pragma once

#include <functional>

#include <QListWidget>
#include <QProgressBar>

#include "sys/event_sink.h"
#include "sys/message_target.h"
#include "ui/event_batch.h"
#include "ui/migration_rules.h"
#include "ui/popup_window.h"
#include "ui/window_services.h"

namespace ui {

class MigrationDlg : public PopupWindow, public sys::MessageTarget, public sys::EventSink {
 public:
  MigrationDlg(app::CLotusNotesApp& app, engine::RunLog& log, const WindowServices& services,
               QWidget* parent = nullptr);

  MigrationRules& Rules() { return rules_; }

  // What Stop and Escape ask of the running job, and what Exit does to the
  // exporter before the end.
  std::function<void()> RequestStop;
  std::function<void()> EndSession;

  // Any thread.
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void AddEvent(const std::string& text) override;
  // Any thread: the run has ended.
  void RunEnded();

 protected:
  void OnEscape() override { rules_.Escape(RequestStop); }

 private:
  void ShowEvents();
  void Refresh();

  const WindowServices& services_;
  MigrationRules rules_;
  EventBatch batch_;
  QListWidget* events_;
  QProgressBar* item_bar_;
  QProgressBar* folder_bar_;
  QPushButton* stop_;
  QPushButton* exit_;
};

}  // namespace ui
