// The main window: the list of NSF files and the commands that lead to a
// preview or an export. The rules live in UserInputRules; this class shows
// their state and turns each click into one of their operations.
#pragma once

#include <functional>
#include <memory>

#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include "ui/lotus_notes_dlg.h"
#include "ui/migration_dlg.h"
#include "ui/popup_window.h"
#include "ui/user_input_rules.h"
#include "ui/window_services.h"

namespace ui {

// The columns of the file list.
inline constexpr int kNameColumn = 0, kSizeColumn = 1, kPathColumn = 2, kListColumns = 3;

class UserInput : public PopupWindow, public UserInputView, public MainWindowRoutes {
 public:
  UserInput(app::CLotusNotesApp& app, WindowServices services, QWidget* parent = nullptr);
  ~UserInput() override;

  UserInputRules& Rules() { return *rules_; }
  engine::RunLog& Log() { return log_; }

  // Adds files named on the command line as "Add NSF File(s)" would.
  void AddFilesFromCommandLine(const std::vector<std::string>& paths);

  // The preview and progress windows while they exist.
  CLotusNotesDlg* PreviewWindow() const { return preview_.get(); }
  MigrationDlg* ProgressWindow() const { return progress_.get(); }

  // UserInputView
  void RowAppended(const NsfFileList::Row& row) override;
  void RowsReset() override;
  void ScrollToRow(int row) override;
  void StatusChanged() override;
  void ProgressChanged() override;
  void VisibilityChanged() override;

  // MainWindowRoutes
  bool AskExportOptions() override;
  bool OpenPreview() override;
  bool StartExportAll() override;

 protected:
  void OnEscape() override { rules_->Escape(); }
  void accept() override { rules_->Close(); }
  // Files and folders dropped from the file manager go to the list.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SelectionChanged();
  void ClosePreview();
  // Shows the progress window and starts `start` with it as the job's
  // host; false when the job could not start.
  bool RunWithProgressWindow(const std::function<bool(engine::JobHost)>& start);

  app::CLotusNotesApp& app_;
  WindowServices services_;
  engine::RunLog log_;
  std::unique_ptr<UserInputRules> rules_;
  QTreeWidget* list_;
  QLineEdit* status_;
  QProgressBar* bar_;
  QPushButton* stop_;
  QTimer search_timer_;
  std::unique_ptr<CLotusNotesDlg> preview_;
  std::unique_ptr<MigrationDlg> progress_;
};

}  // namespace ui
