#include "ui/preview_rules.h"

#include <utility>

#include "ui/end_application.h"
#include "ui/window_texts.h"

namespace ui {

PreviewRules::PreviewRules(app::CLotusNotesApp& app, engine::RunLog& log, Seams seams)
    : app_(app),
      log_(log),
      seams_(seams),
      batch_(seams.Thread, [this] { BatchRan(); }),
      worker_prompter_(seams.Prompter, batch_),
      worker_tree_(tree_, batch_),
      worker_status_([this](const std::string& text) { SetStatus(text); }, batch_),
      worker_target_(*this, batch_) {
  tree_.SetParentWindow(this);
}

PreviewRules::~PreviewRules() { tree_.SetParentWindow(nullptr); }

void PreviewRules::Show(const std::string& text) {
  seams_.Prompter.ShowMessage(text, app::kProductTitle, sys::PromptIcon::Information);
}

void PreviewRules::SetStatus(const std::string& text) {
  status_ = text;
  NotifyStatus();
}

void PreviewRules::NotifyStatus() {
  if (batch_.Running())
    status_changed_ = true;
  else if (view_)
    view_->StatusChanged();
}

void PreviewRules::NotifyProgress() {
  if (batch_.Running())
    progress_changed_ = true;
  else if (view_)
    view_->ProgressChanged();
}

void PreviewRules::BatchRan() {
  if (std::exchange(status_changed_, false) && view_) view_->StatusChanged();
  if (std::exchange(progress_changed_, false) && view_) view_->ProgressChanged();
}

void PreviewRules::SetStatusAndLog(const std::string& text) {
  SetStatus(text);
  log_.WriteLine(text);
}

void PreviewRules::SetBusy(bool busy) {
  busy_ = busy;
  NotifyProgress();
}

engine::JobHost PreviewRules::Host(std::function<void()> on_window_thread_end) {
  engine::JobHost host;
  host.Progress = &worker_target_;
  host.Prompter = &worker_prompter_;
  // The end arrives on the worker, after the job's last message; it is
  // handed to the window thread without waiting, so the worker never
  // waits for a window that is itself about to go. The job's gathered
  // calls run before it.
  host.Finished = [this, end = std::move(on_window_thread_end)](const engine::JobResult&) {
    seams_.Thread.Post([this, end] {
      batch_.RunGathered();
      end();
    });
  };
  return host;
}

void PreviewRules::Open(const std::string& nsf_path) {
  app_.ConversionActive = 1;
  batch_.RunGathered();
  tree_.DeleteAllItems();
  // A worker still busy here is refused the scan below and leaves the
  // tree to it.
  if (!seams_.Jobs.IsRunning()) worker_tree_.Reset();
  rows_.clear();
  current_folder_ = 0;
  if (view_) view_->RowsChanged();
  engine::JobHost host = Host([this] { JobEnded(false); });
  host.Tree = &worker_tree_;
  host.Status = &worker_status_;
  SetBusy(true);
  job_ending_ = true;
  if (!seams_.Jobs.StartPreviewScan(nsf_path, std::move(host))) {
    job_ending_ = false;
    SetBusy(false);
    Show(kWaitForProcessMessage);
  }
}

void PreviewRules::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case sys::WM_TREE_LABEL_CLICKED:
      return FolderClicked(static_cast<engine::FolderTree::Node>(lParam));
    case sys::WM_PREVIEW_SETRANGE:
      bar_low_ = static_cast<int>(wParam);
      bar_high_ = static_cast<int>(lParam);
      break;
    case sys::WM_PREVIEW_SETPOS:
      bar_pos_ = static_cast<int>(wParam);
      break;
    default:
      return;
  }
  NotifyProgress();
}

void PreviewRules::FolderClicked(engine::FolderTree::Node item) {
  if (Busy()) {
    tree_.SelectItem(current_folder_);
    return Show(kStopToContinueMessage);
  }
  current_folder_ = item;
  SetStatusAndLog("Please wait while " + tree_.GetItemText(item) + " folder is scanning....");
  const NOTEID folder = tree_.GetItemData(tree_.GetSelectedItem());
  rows_.clear();
  if (view_) view_->RowsChanged();
  SetBusy(true);
  SetStatusAndLog(kProcessingMailData);
  job_ending_ = true;
  const bool started = seams_.Jobs.StartFolderListing(
      folder, Host([this] { JobEnded(true); }), [this](std::vector<engine::PreviewItem> items) {
        batch_.Call([&] { FillRows(std::move(items)); });
      });
  if (!started) {
    job_ending_ = false;
    SetBusy(false);
    Show(kStopToContinueMessage);
  }
}

void PreviewRules::FillRows(std::vector<engine::PreviewItem> items) {
  bar_low_ = 0;
  bar_high_ = static_cast<int>(items.size());
  bar_pos_ = 0;
  SetBusy(true);
  SetStatusAndLog(kFillingListControl);
  // Each entry goes on top, so the folder's last entry is shown first.
  // After a Stop the listing hands over the entries read so far; they are
  // all shown.
  rows_.assign(std::make_move_iterator(items.rbegin()), std::make_move_iterator(items.rend()));
  bar_pos_ = bar_high_;
  if (view_) view_->RowsChanged();
  SetStatus(kScanningCompleted);
}

void PreviewRules::JobEnded(bool listing) {
  job_ending_ = false;
  if (asking_ && seams_.CloseQuestion) seams_.CloseQuestion();
  SetBusy(false);
  if (listing) {
    SetStatusAndLog(kClickExportStatus);
    app_.ConversionActive = 0;
  }
  if (quit_when_ended_) seams_.Desk.Quit(0);
}

void PreviewRules::Export() {
  if (Busy()) return Show(kWaitForProcessMessage);
  app_.Settings.ExportAllView = 1;
  if (!seams_.Routes.AskExportOptions()) return;
  if (!seams_.Routes.StartSelectedExport()) Show(kProgressWindowFailedMessage);
}

void PreviewRules::Stop() {
  if (!Busy() || asking_) return;
  asking_ = true;
  const bool yes = seams_.Prompter.AskYesNo(kStopQuestion, app::kProductTitle);
  asking_ = false;
  // The job's end closed the question: say so rather than stop nothing.
  if (!Busy()) return Show(kRunEndedFirstMessage);
  if (yes) seams_.Jobs.RequestStop();
}

void PreviewRules::Back() {
  if (Busy()) return Show(kWaitForProcessMessage);
  seams_.Routes.BackToMainWindow();
}

void PreviewRules::Close() {
  if (Busy()) return Show(kWaitForProcessMessage);
  if (!seams_.Prompter.AskYesNo(kCloseQuestion, app::kProductTitle)) return;
  EndApplication(app_, log_, seams_.Prompter, seams_.Desk);
}

void PreviewRules::Escape() {
  if (!Busy()) return seams_.Desk.Quit(0);
  // While a job works, the Stop question first, as Stop asks it; on Yes
  // the application ends once the job has finished its current step.
  if (!quit_when_ended_ && !seams_.Prompter.AskYesNo(kStopQuestion, app::kProductTitle)) return;
  if (!Busy()) return seams_.Desk.Quit(0);
  quit_when_ended_ = true;
  seams_.Jobs.RequestStop();
}

}  // namespace ui
