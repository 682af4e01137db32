// What the main window does, without the window: the file list, the status
// line, the progress bar and Stop, and every command with its refusals,
// messages and log lines. The window shows this state and calls one
// operation per command; tests call the same operations with scripted
// message boxes and file dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "engine/host.h"
#include "engine/run_log.h"
#include "sys/file_chooser.h"
#include "sys/prompter.h"
#include "ui/desktop.h"
#include "ui/help_addresses.h"
#include "ui/nsf_file_list.h"
#include "ui/task_thread.h"
#include "ui/window_thread.h"

namespace ui {

// Told what changed; every call comes on the window thread.
class UserInputView {
 public:
  virtual ~UserInputView() = default;
  virtual void RowAppended(const NsfFileList::Row&) {}
  // Rows were removed: show the list again from Files().
  virtual void RowsReset() {}
  virtual void ScrollToRow(int) {}
  virtual void StatusChanged() {}
  // The bar's visibility, range or position, Stop's visibility, the search
  // timer.
  virtual void ProgressChanged() {}
  virtual void VisibilityChanged() {}
};

// Where Preview and Export lead: the export options dialog and the preview
// window, which the window builds and tests answer.
class MainWindowRoutes {
 public:
  virtual ~MainWindowRoutes() = default;
  // The export options dialog, modal; true for OK.
  virtual bool AskExportOptions() = 0;
  // Creates and shows the preview window for PreviewFile; false when it
  // cannot be created.
  virtual bool OpenPreview() = 0;
  // Creates the hidden preview window that converts RunFileList with the
  // progress window; false when it cannot be created.
  virtual bool StartExportAll() = 0;
};

class UserInputRules {
 public:
  struct Seams {
    sys::Prompter& Prompter;
    sys::FileChooser& Chooser;
    WindowThread& Thread;
    TaskStarter& Tasks;
    Desktop& Desk;
    MainWindowRoutes& Routes;
    HelpAddresses Help;
  };

  UserInputRules(app::CLotusNotesApp& app, engine::RunLog& log, Seams seams);

  void SetView(UserInputView* view) { view_ = view; }

  // Opening the window: creates the run log; the start state is set by
  // the constructor.
  void Open();

  // Commands.
  void AddFiles();
  // The files named on the command line, added as AddFiles adds the chosen
  // ones (the reminder goes to the log only, no box before the window).
  void AddNamedFiles(const std::vector<std::string>& paths);
  // Searches the chosen folder for NSF files; a folder with DXL files in
  // it is listed as one DXL export instead.
  void SearchFiles();
  // Paths dropped on the list: NSF files, DXL exports (any letter case)
  // and folders of DXL files are added as AddNamedFiles adds them, other
  // folders are searched as SearchFiles searches one; other files are
  // passed over.
  void AddDropped(const std::vector<std::string>& paths);
  void RemoveFile();
  void RemoveAll();
  void Preview();
  void Export();
  void Close();
  void Stop();
  void Escape();
  void Help();
  void Homepage();
  void About();
  // Every 100 ms while a search runs: the bar cycles over 0..1000.
  void OnSearchTimer();
  // The preview window went away through Back: show the main window again.
  void PreviewClosed();

  // What the window shows.
  NsfFileList& Files() { return files_; }
  const NsfFileList& Files() const { return files_; }
  const std::string& Status() const { return status_; }
  bool BarVisible() const { return bar_visible_; }
  int BarLow() const { return bar_low_; }
  int BarHigh() const { return bar_high_; }
  int BarPos() const { return bar_pos_; }
  bool StopVisible() const { return stop_visible_; }
  bool Searching() const { return searching_; }
  bool Visible() const { return visible_; }

  // What the preview window and the run read.
  std::uint8_t ExtractAll = 0;
  std::string PreviewFile;
  std::string DestinationFolder;
  std::vector<engine::NsfFileEntry> RunFileList;

 private:
  void Show(const std::string& text);
  void ShowAndLog(const std::string& text);
  void SetStatus(const std::string& text);
  void SetBar(bool visible, int low, int high, int pos);
  void SetStopVisible(bool visible);
  void SetVisible(bool visible);
  std::string TotalFilesText() const;
  void StartAdding(std::vector<std::string> chosen);
  void AddChosenFiles(const std::vector<std::string>& paths);
  void EndAddFiles();
  // Searches `folders` on the task thread, after adding `files`.
  void StartSearch(std::vector<std::string> folders, std::vector<std::string> files);
  void EndSearch();
  // Export with DXL exports in RunFileList: each (a file or a folder of
  // them) is imported into its
  // store on the task thread (the bar shows the bytes read, Stop ends it),
  // a refused one is shown and left out, then the run starts.
  void ImportDxlThenExport();
  void StartRun();
  void TaskEnded();
  // A task runs, or was stopped and has not finished yet: the commands
  // wait for it as they wait for a running one, so no new task starts
  // while the old one may still call the window.
  bool Busy() const { return app_.TaskRunning || task_active_; }

  app::CLotusNotesApp& app_;
  engine::RunLog& log_;
  Seams seams_;
  UserInputView* view_ = nullptr;
  NsfFileList files_;
  std::string status_;
  bool bar_visible_ = false;
  int bar_low_ = 0, bar_high_ = 100, bar_pos_ = 0;
  bool stop_visible_ = false;
  bool searching_ = false;
  bool visible_ = true;
  // Escape came while a task ran: end the application when it has ended.
  bool quit_when_ended_ = false;
  bool task_active_ = false;
};

}  // namespace ui
