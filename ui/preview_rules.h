// What the preview window does, without the window: the scan of one
// database into the check-box folder tree, the listing of a folder whose
// name was clicked (newest entry first), Export of the checked folders,
// Stop, Back, Close and Escape, with their refusals, status texts and log
// lines. The jobs run on the job runner's worker; everything they change
// here comes through the window thread, in batches, and the view hears of
// a batch's changes once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "engine/check_box_tree.h"
#include "engine/job_runner.h"
#include "engine/run_log.h"
#include "sys/message_target.h"
#include "sys/prompter.h"
#include "ui/desktop.h"
#include "ui/marshalled_seams.h"
#include "ui/window_call_batch.h"
#include "ui/window_thread.h"

namespace ui {

// Told what changed; every call comes on the window thread.
class PreviewView {
 public:
  virtual ~PreviewView() = default;
  virtual void StatusChanged() {}
  virtual void ProgressChanged() {}  // the bar and Stop
  virtual void RowsChanged() {}
};

// Where the preview window's commands lead.
class PreviewRoutes {
 public:
  virtual ~PreviewRoutes() = default;
  // The export options dialog, modal; true for OK.
  virtual bool AskExportOptions() = 0;
  // Opens the progress window and starts the export of the checked
  // folders into the chosen destination; false when it cannot.
  virtual bool StartSelectedExport() = 0;
  // Back: the main window shows again and this window goes.
  virtual void BackToMainWindow() = 0;
};

class PreviewRules : public sys::MessageTarget {
 public:
  struct Seams {
    sys::Prompter& Prompter;  // on the window thread
    WindowThread& Thread;
    Desktop& Desk;
    PreviewRoutes& Routes;
    engine::JobRunner& Jobs;
    // Closes the open question box as No: the job it asks about has ended.
    std::function<void()> CloseQuestion = nullptr;
  };

  PreviewRules(app::CLotusNotesApp& app, engine::RunLog& log, Seams seams);
  ~PreviewRules() override;

  void SetView(PreviewView* view) { view_ = view; }

  // Opening: the scan of `nsf_path` starts at once.
  void Open(const std::string& nsf_path);

  // Commands.
  void Export();
  void Stop();
  void Back();
  void Close();
  void Escape();

  // The tree's WM_TREE_LABEL_CLICKED and the preview bar's messages, on
  // the window thread (a worker's messages are queued there first).
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // What the window shows.
  engine::CXHtmlTree& Tree() { return tree_; }
  // The listed folder's entries as shown: the last entry first.
  const std::vector<engine::PreviewItem>& Rows() const { return rows_; }
  const std::string& Status() const { return status_; }
  bool BarAndStopVisible() const { return busy_; }
  int BarLow() const { return bar_low_; }
  int BarHigh() const { return bar_high_; }
  int BarPos() const { return bar_pos_; }
  engine::FolderTree::Node CurrentFolderItem() const { return current_folder_; }

 private:
  void Show(const std::string& text);
  void SetStatus(const std::string& text);
  void SetStatusAndLog(const std::string& text);
  void SetBusy(bool busy);
  // Tell the view, or, while a batch of the worker's calls runs, once at
  // its end.
  void NotifyStatus();
  void NotifyProgress();
  void BatchRan();
  void FolderClicked(engine::FolderTree::Node item);
  void FillRows(std::vector<engine::PreviewItem> items);
  void JobEnded(bool listing);
  engine::JobHost Host(std::function<void()> on_window_thread_end);
  // A job runs, or was stopped and is finishing its current document, or
  // its end has not reached the window yet: the window's commands wait.
  bool Busy() const { return app_.TaskRunning || seams_.Jobs.IsRunning() || job_ending_; }

  app::CLotusNotesApp& app_;
  engine::RunLog& log_;
  Seams seams_;
  WindowCallBatch batch_;
  MarshalledPrompter worker_prompter_;
  engine::CXHtmlTree tree_;
  MarshalledFolderTree worker_tree_;
  MarshalledStatusLine worker_status_;
  MarshalledTarget worker_target_;
  PreviewView* view_ = nullptr;
  std::vector<engine::PreviewItem> rows_;
  std::string status_;
  bool busy_ = false;
  int bar_low_ = 0, bar_high_ = 100, bar_pos_ = 0;
  engine::FolderTree::Node current_folder_ = 0;
  bool quit_when_ended_ = false;
  bool job_ending_ = false;
  bool asking_ = false;  // the Stop question is open
  bool status_changed_ = false;
  bool progress_changed_ = false;
};

}  // namespace ui
