/*
 * Builds the progress window and routes worker calls into it. Send and AddEvent queue changes on a
 * WindowCallBatch, whose run calls BatchRan to show new event rows and, only when a bar message
 * arrived, to refresh the bars and buttons. RunEnded waits for its call on the window thread, so
 * the last progress is shown before the outcome. The worker prompter passes through the batch and
 * the RunPrompter, which drops the plain closing message.
 */
#include "ui/migration_dlg.h"

#include <QHBoxLayout>

#include <utility>

namespace ui {

MigrationDlg::MigrationDlg(app::CLotusNotesApp& app, engine::RunLog& log,
                           const WindowServices& services, QWidget* parent)
    : PopupWindow(parent),
      services_(services),
      rules_(app, log, *services.Prompter, *services.Desk),
      batch_(*services.Thread, [this] { BatchRan(); }),
      run_prompter_(*services.Prompter),
      worker_prompter_(run_prompter_, batch_) {
  setObjectName("ProgressWindow");
  rules_.CloseQuestion = services.CloseQuestion;
  // StateChanged runs when the rules change outside a batch, as in RunEnded; it shows the new rows
  // and refreshes.
  rules_.StateChanged = [this] {
    if (event_rows_->ShowNewRows()) events_->scrollToBottom();
    Refresh();
  };
  event_rows_ = new EventListModel(rules_.Events(), this);
  events_ = new QListView(this);
  events_->setModel(event_rows_);
  events_->setObjectName("Events");
  events_->setProperty("controlId", 1003);
  events_->setSelectionMode(QAbstractItemView::SingleSelection);
  events_->setUniformItemSizes(true);
  Body()->addWidget(events_, 1);
  item_bar_ = new QProgressBar(this);
  item_bar_->setObjectName("ItemBar");
  item_bar_->setProperty("controlId", 1007);
  folder_bar_ = new QProgressBar(this);
  folder_bar_->setObjectName("FolderBar");
  folder_bar_->setProperty("controlId", 1016);
  for (QProgressBar* bar : {item_bar_, folder_bar_}) {
    bar->setTextVisible(false);
    Body()->addWidget(bar);
  }
  auto* bottom = new QHBoxLayout;
  stop_ = PictureButton(this, "S&top", "Stop the running process", "stop", "Stop", 1000);
  auto* help = HelpButton(this, services_);
  exit_ = PictureButton(this, "E&xit", "Close the application", "exit", "Exit", 1009);
  bottom->addWidget(stop_);
  bottom->addStretch();
  bottom->addWidget(help);
  bottom->addWidget(exit_);
  Body()->addLayout(bottom);
  ChainTabOrder({events_, stop_, help, exit_});
  connect(stop_, &QPushButton::clicked, this, [this] { rules_.Stop(RequestStop); });
  connect(exit_, &QPushButton::clicked, this, [this] { rules_.Exit(EndSession); });
  Refresh();
}

void MigrationDlg::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  batch_.Post([this, message, wParam, lParam] {
    // Only recognised bar messages mark the bars for the next refresh.
    if (rules_.HandleMessage(message, wParam, lParam)) bars_changed_ = true;
  });
}

void MigrationDlg::AddEvent(const std::string& text) {
  batch_.Post([this, text] { rules_.AppendEvent(text); });
}

void MigrationDlg::BatchRan() {
  if (event_rows_->ShowNewRows()) events_->scrollToBottom();
  // exchange clears the flag as it reads it, so one refresh covers every bar message of the batch.
  if (std::exchange(bars_changed_, false)) Refresh();
}

void MigrationDlg::RunEnded(const engine::JobResult& result) {
  // result is captured by reference, so this uses Call, which finishes before RunEnded returns,
  // rather than Post.
  batch_.Call([this, &result] {
    if (event_rows_->ShowNewRows()) events_->scrollToBottom();
    rules_.RunEnded(result);
    // The outcome's own row.
    if (event_rows_->ShowNewRows()) events_->scrollToBottom();
    Refresh();
  });
}

void MigrationDlg::Refresh() {
  auto show = [](QProgressBar* bar, const BarState& state) {
    bar->setRange(state.Low, state.High);
    bar->setValue(state.Pos);
  };
  show(item_bar_, rules_.ItemBar());
  show(folder_bar_, rules_.FolderBar());
  item_bar_->setVisible(rules_.BarsAndStopVisible());
  folder_bar_->setVisible(rules_.BarsAndStopVisible());
  stop_->setVisible(rules_.BarsAndStopVisible());
  exit_->setEnabled(rules_.ExitEnabled());
  // Enter answers Stop while the run goes, then Exit.
  stop_->setDefault(rules_.BarsAndStopVisible());
  exit_->setDefault(!rules_.BarsAndStopVisible() && rules_.ExitEnabled());
}

}  // namespace ui
