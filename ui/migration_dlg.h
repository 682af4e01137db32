// The progress window of a conversion run: the event list, the item and
// folder bars, Stop, and Exit once the run has ended. Workers reach it as a
// MessageTarget and an EventSink whose calls are gathered without waiting
// and shown in order a few times a second, and through its prompter,
// which shows every gathered call before a message box.
#pragma once

#include <functional>

#include <QListView>
#include <QProgressBar>

#include "sys/event_sink.h"
#include "sys/message_target.h"
#include "ui/event_list_model.h"
#include "ui/marshalled_seams.h"
#include "ui/migration_rules.h"
#include "ui/popup_window.h"
#include "ui/window_call_batch.h"
#include "ui/window_services.h"

namespace ui {

class MigrationDlg : public PopupWindow, public sys::MessageTarget, public sys::EventSink {
 public:
  MigrationDlg(app::CLotusNotesApp& app, engine::RunLog& log, const WindowServices& services,
               QWidget* parent = nullptr);

  MigrationRules& Rules() { return rules_; }
  // The run's message boxes, from its worker.
  sys::Prompter& WorkerPrompter() { return worker_prompter_; }

  // What Stop and Escape ask of the running job, and what Exit does to the
  // exporter before the end.
  std::function<void()> RequestStop;
  std::function<void()> EndSession;

  // Any thread.
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void AddEvent(const std::string& text) override;
  // Any thread: the run has ended, as `result` tells.
  void RunEnded(const engine::JobResult& result);

 protected:
  void OnEscape() override { rules_.Escape(RequestStop); }

 private:
  void BatchRan();
  void Refresh();

  const WindowServices& services_;
  MigrationRules rules_;
  WindowCallBatch batch_;
  RunPrompter run_prompter_;
  MarshalledPrompter worker_prompter_;
  bool bars_changed_ = false;
  EventListModel* event_rows_;
  QListView* events_;
  QProgressBar* item_bar_;
  QProgressBar* folder_bar_;
  QPushButton* stop_;
  QPushButton* exit_;
};

}  // namespace ui
