/*
 * Holds the main window's state and operations apart from Qt: the file list, status text, bar,
 * Stop button and visibility. Each setter notifies the view when one is attached. Adding,
 * searching and importing DXL run on the worker from Seams. That worker reads or changes the list
 * only inside WindowThread Call or Post. app_.TaskRunning is both the busy mark and the stop
 * signal the worker polls. Each task ends on the window thread, where TaskEnded clears
 * task_active_ and quits if Escape asked for it. Preview and Export fill PreviewFile or
 * RunFileList and open their windows through Routes.
 */
#include "ui/user_input_rules.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>

#include "ui/dxl_entries.h"
#include "ui/end_application.h"
#include "ui/nsf_search.h"
#include "ui/window_texts.h"

namespace ui {
namespace {

// A path picked in the file system's root may come back with a doubled
// separator ("//mail.nsf"); the list holds it with one.
std::string SingleSeparators(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path)
    if (!(c == '/' && !out.empty() && out.back() == '/')) out.push_back(c);
  return out;
}

std::string Trimmed(const std::string& text) {
  // Unlike the server rules' trim, this one also removes line ends and form feeds.
  const char* blanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

UserInputRules::UserInputRules(app::CLotusNotesApp& app, engine::RunLog& log, Seams seams)
    : app_(app), log_(log), seams_(std::move(seams)), status_(kStartStatus) {}

void UserInputRules::Open() { log_.OpenRunLog(); }

void UserInputRules::Show(const std::string& text) {
  seams_.Prompter.ShowMessage(text, app::kProductTitle, sys::PromptIcon::Information);
}

void UserInputRules::ShowAndLog(const std::string& text) {
  Show(text);
  log_.WriteLine(text);
}

void UserInputRules::SetStatus(const std::string& text) {
  status_ = text;
  // Storing before notifying lets the view read the new value; without a view the rules still keep
  // their state.
  if (view_) view_->StatusChanged();
}

void UserInputRules::SetBar(bool visible, int low, int high, int pos) {
  bar_visible_ = visible;
  bar_low_ = low;
  bar_high_ = high;
  bar_pos_ = pos;
  if (view_) view_->ProgressChanged();
}

void UserInputRules::SetStopVisible(bool visible) {
  stop_visible_ = visible;
  if (view_) view_->ProgressChanged();
}

void UserInputRules::SetVisible(bool visible) {
  visible_ = visible;
  if (view_) view_->VisibilityChanged();
}

std::string UserInputRules::TotalFilesText() const {
  char text[64];
  // The text is cut to the buffer's 63 characters if the format were to produce more.
  std::snprintf(text, sizeof text, kTotalFilesFormat, files_.Count());
  return text;
}

void UserInputRules::AddFiles() {
  if (Busy()) return Show(kStopToAddMessage);
  ShowAndLog(kNotCorruptReminder);
  log_.WriteLine(kTotalNsfFilesLogLine);
  // The dialog belongs to the window thread; the existence tests and the
  // rows run on the worker so that Stop stays usable for a long choice.
  StartAdding(seams_.Chooser.OpenFiles(kAddFilesCaption, kNsfFilter));
}

void UserInputRules::AddNamedFiles(const std::vector<std::string>& paths) {
  if (Busy()) return Show(kStopToAddMessage);
  // A command-line or drop addition only logs the reminder; no message box is shown.
  log_.WriteLine(kNotCorruptReminder);
  log_.WriteLine(kTotalNsfFilesLogLine);
  StartAdding(paths);
}

void UserInputRules::StartAdding(std::vector<std::string> chosen) {
  // An empty choice goes straight to EndAddFiles, so the status still shows the total or the add
  // prompt.
  if (chosen.empty()) return EndAddFiles();
  SetStatus(kPleaseWaitStatus);
  app_.TaskRunning = 1;
  SetStopVisible(true);
  // The bar runs from 0 to the number of chosen paths, one step per listed file.
  SetBar(true, 0, static_cast<int>(chosen.size()), 0);
  task_active_ = true;
  seams_.Tasks.Start([this, chosen = std::move(chosen)] { AddChosenFiles(chosen); });
}

void UserInputRules::AddChosenFiles(const std::vector<std::string>& paths) {
  WindowThread& thread = seams_.Thread;
  for (const std::string& chosen : paths) {
    // The stop flag is checked before each file and again after the list lookup, so Stop takes
    // effect between files.
    if (!app_.TaskRunning) break;
    const std::string path = SingleSeparators(chosen);
    bool listed = false;
    // The list is only touched on the window thread; Call waits, so `listed` is set before it is
    // read.
    thread.Call([&] { listed = files_.Contains(path); });
    if (listed) continue;
    if (!app_.TaskRunning) break;
    std::error_code ec;
    // A failed existence test counts as a missing file and is reported as not valid.
    const bool exists = std::filesystem::exists(path, ec);
    thread.Call([&] {
      if (!exists) return ShowAndLog(path + kFileNotValidSuffix);
      // A path the list does not take gets no row, log line or bar step.
      if (!files_.Append(path, true)) return;
      if (view_) view_->RowAppended(files_.Rows().back());
      log_.WriteLine(path);
      SetBar(true, bar_low_, bar_high_, bar_pos_ + 1);
      SetStatus(path);
    });
  }
  thread.Call([&] {
    // The bar is filled at the end even when the task was stopped early.
    SetBar(true, bar_low_, bar_high_, static_cast<int>(paths.size()));
    EndAddFiles();
  });
}

void UserInputRules::EndAddFiles() {
  SetStopVisible(false);
  SetBar(false, bar_low_, bar_high_, bar_pos_);
  app_.TaskRunning = 0;
  const std::string text = files_.Empty() ? std::string(kAddFilesStatus) : TotalFilesText();
  SetStatus(text);
  log_.WriteLine(text);
  TaskEnded();
}

void UserInputRules::SearchFiles() {
  if (Busy()) return Show(kStopToSearchMessage);
  ShowAndLog(kNotCorruptReminder);
  std::optional<std::string> chosen = seams_.Chooser.ChooseFolder(kSearchFolderCaption);
  // A cancelled folder choice does nothing; a blank path or one that is not a folder is also
  // ignored silently.
  if (!chosen) return;
  const std::string folder = Trimmed(*chosen);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  // The folder of a DXL export's files is listed as the one export it is.
  if (HoldsDxlFiles(folder)) return StartAdding({folder});
  StartSearch({folder}, {});
}

void UserInputRules::AddDropped(const std::vector<std::string>& paths) {
  if (Busy()) return Show(kStopToAddMessage);
  std::vector<std::string> files, folders;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      // A folder of DXL files is one export; other folders are searched.
      (HoldsDxlFiles(path) ? files : folders).push_back(path);
    } else {
      const std::string extension = std::filesystem::path(path).extension().string();
      // ".nsf" matches in any case, so "MAIL.NSF" is taken; other files are dropped unless they
      // are DXL files.
      if (strcasecmp(extension.c_str(), ".nsf") == 0 || IsDxlFile(path)) files.push_back(path);
    }
  }
  // With no folders the files are simply added; otherwise the files go to the search and are
  // listed through its Found path.
  if (folders.empty()) {
    if (files.empty()) return;
    log_.WriteLine(kNotCorruptReminder);
    log_.WriteLine(kTotalNsfFilesLogLine);
    return StartAdding(std::move(files));
  }
  log_.WriteLine(kNotCorruptReminder);
  StartSearch(std::move(folders), std::move(files));
}

void UserInputRules::StartSearch(std::vector<std::string> folders, std::vector<std::string> files) {
  app_.TaskRunning = 1;
  SetStatus(kPleaseWaitStatus);
  // The bar's 0 to 1000 range does not measure the search; the view's timer sweeps it.
  SetBar(true, 0, 1000, 0);
  SetStopVisible(true);
  searching_ = true;
  // The view is notified again once searching_ is set, since the earlier notifications came before
  // it and did not start the timer.
  if (view_) view_->ProgressChanged();
  task_active_ = true;
  seams_.Tasks.Start([this, folders = std::move(folders), files = std::move(files)] {
    WindowThread& thread = seams_.Thread;
    SearchCallbacks callbacks;
    callbacks.KeepGoing = [this] { return app_.TaskRunning != 0; };
    callbacks.Found = [&](const std::string& path) {
      thread.Call([&] {
        const int before = files_.Count();
        if (files_.Append(path, false)) {
          if (view_) view_->RowAppended(files_.Rows().back());
          SetStatus(path);
          log_.WriteLine(path);
        }
        // Scrolls to the row that was last before this find: with 5 rows already listed, to index
        // 4.
        if (before > 0 && view_) view_->ScrollToRow(before - 1);
      });
    };
    callbacks.Unreadable = [&](const std::string& path) {
      thread.Call([&] { log_.WriteLine(kSearchFolderUnreadablePrefix + path); });
    };
    for (const std::string& file : files)
      if (callbacks.KeepGoing()) callbacks.Found(SingleSeparators(file));
    for (const std::string& folder : folders)
      if (callbacks.KeepGoing()) ui::SearchFiles(folder, "nsf", callbacks);
    // EndSearch runs whether the search finished or was stopped.
    thread.Call([this] { EndSearch(); });
  });
}

void UserInputRules::OnSearchTimer() {
  if (!searching_) return;
  // Steps by one and wraps after 1000 back to 0; at 100 ms a tick, one sweep takes about 100
  // seconds.
  SetBar(bar_visible_, 0, 1000, bar_pos_ >= 1000 ? 0 : bar_pos_ + 1);
}

void UserInputRules::EndSearch() {
  searching_ = false;
  app_.TaskRunning = 0;
  SetStopVisible(false);
  SetBar(false, bar_low_, bar_high_, bar_pos_);
  if (files_.Empty()) {
    SetStatus(kAddFilesStatus);
  } else {
    SetStatus(TotalFilesText());
    log_.WriteLine(status_);
  }
  TaskEnded();
}

void UserInputRules::TaskEnded() {
  task_active_ = false;
  if (quit_when_ended_) seams_.Desk.Quit(0);
}

void UserInputRules::RemoveFile() {
  if (Busy()) return Show(kStopToRemoveMessage);
  // The flag is set while removing and cleared again on every path out.
  app_.TaskRunning = 1;
  if (files_.Empty()) {
    app_.TaskRunning = 0;
    log_.WriteLine(kNothingToRemoveMessage);
    return Show(kNothingToRemoveMessage);
  }
  if (files_.Selected().empty()) {
    app_.TaskRunning = 0;
    log_.WriteLine(kNothingSelectedMessage);
    return Show(kNothingSelectedMessage);
  }
  files_.RemoveSelected();
  if (view_) view_->RowsReset();
  // The status goes back to the add prompt when the last file was removed, otherwise to the new
  // total.
  SetStatus(files_.Empty() ? std::string(kAddNsfFilesStatus) : TotalFilesText());
  log_.WriteLine(status_);
  app_.TaskRunning = 0;
}

void UserInputRules::RemoveAll() {
  if (Busy()) return Show(kStopToRemoveMessage);
  if (files_.Empty()) {
    log_.WriteLine(kNothingToRemoveAllMessage);
    return Show(kNothingToRemoveAllMessage);
  }
  files_.Clear();
  if (view_) view_->RowsReset();
  SetStatus(kAddFilesStatus);
  log_.WriteLine(kAddFilesStatus);
}

void UserInputRules::Preview() {
  if (Busy()) return Show(kWaitForProcessMessage);
  if (files_.Empty()) return ShowAndLog(kAddFilesForPreviewMessage);
  // A mark below 0 means no row is chosen.
  if (files_.SelectionMark() < 0) return ShowAndLog(kSelectFileForPreviewMessage);
  PreviewFile = files_.Rows()[files_.SelectionMark()].Path;
  log_.WriteLine(PreviewFile + kPreviewSelectedSuffix);
  ExtractAll = 0;
  app_.PreviewMode = 1;
  // The main window is hidden only when the preview opened.
  if (!seams_.Routes.OpenPreview()) return Show(kPreviewWindowFailedMessage);
  SetVisible(false);
}

void UserInputRules::Export() {
  if (Busy()) return Show(kWaitForProcessMessage);
  // The run list is cleared first, so an export that is refused or cancelled leaves it empty.
  RunFileList.clear();
  app_.PreviewMode = 0;
  if (files_.Empty()) return Show(kAddFilesForExportMessage);
  if (!seams_.Routes.AskExportOptions()) return;
  ExtractAll = 1;
  DestinationFolder = app_.DestinationFolder;
  bool has_dxl = false;
  for (const NsfFileList::Row& row : files_.Rows()) {
    // Each listed row becomes one run entry with the chosen destination folder.
    RunFileList.push_back({row.Path, "", 1, DestinationFolder});
    has_dxl = has_dxl || IsDxlInput(row.Path);
  }
  // With any DXL input, the run starts only after the import task has finished.
  if (has_dxl) return ImportDxlThenExport();
  StartRun();
}

void UserInputRules::StartRun() {
  if (!seams_.Routes.StartExportAll()) return Show(kPreviewWindowFailedMessage);
  SetVisible(false);
}

void UserInputRules::ImportDxlThenExport() {
  app_.TaskRunning = 1;
  SetStatus(kPleaseWaitStatus);
  SetStopVisible(true);
  SetBar(true, 0, 1000, 0);
  task_active_ = true;
  // The worker gets its own copy of the run list.
  seams_.Tasks.Start([this, entries = RunFileList] {
    WindowThread& thread = seams_.Thread;
    std::vector<engine::NsfFileEntry> kept;
    for (engine::NsfFileEntry entry : entries) {
      if (!IsDxlInput(entry.NsfPath)) {
        kept.push_back(entry);
        continue;
      }
      // A stop drops this entry and every later one, including the NSF files.
      if (!app_.TaskRunning) break;
      const std::string store = DxlStorePath(entry.Destination, entry.NsfPath);
      thread.Call([&] {
        log_.WriteLine(kImportingDxlPrefix + entry.NsfPath + " into " + store);
        SetStatus(kImportingDxlPrefix + entry.NsfPath);
      });
      const std::string refusal = ImportDxlStore(
          entry.NsfPath, store,
          [this, &thread](std::uint64_t done, std::uint64_t total) {
            // The import's progress scales to 0 to 1000: 3 of 4 done gives 750, and a total of 0
            // gives 0. Post does not wait, so the import is not slowed by the window.
            const int pos = total ? static_cast<int>(done * 1000 / total) : 0;
            thread.Post([this, pos] { SetBar(true, 0, 1000, pos); });
          },
          [this] { return app_.TaskRunning == 0; });
      // A refused import is shown and logged, and its entry is left out while the others go on.
      if (!refusal.empty()) {
        thread.Call([&] { ShowAndLog(refusal); });
        continue;
      }
      // The entry now names the imported store in place of the DXL input.
      entry.NsfPath = store;
      kept.push_back(entry);
    }
    // Call waits, so `kept` is still alive while this runs.
    thread.Call([this, &kept] {
      const bool stopped = app_.TaskRunning == 0;
      app_.TaskRunning = 0;
      SetStopVisible(false);
      SetBar(false, bar_low_, bar_high_, bar_pos_);
      SetStatus(TotalFilesText());
      task_active_ = false;
      // A pending Escape quits before any run starts.
      if (quit_when_ended_) return seams_.Desk.Quit(0);
      if (stopped || kept.empty()) return;
      RunFileList = kept;
      StartRun();
    });
  });
}

void UserInputRules::PreviewClosed() { SetVisible(true); }

void UserInputRules::Close() {
  if (Busy()) return Show(kWaitForProcessMessage);
  if (!seams_.Prompter.AskYesNo(kCloseQuestion, app::kProductTitle)) return;
  EndApplication(app_, log_, seams_.Prompter, seams_.Desk);
}

void UserInputRules::Stop() {
  if (!app_.TaskRunning) return;
  // Only clears the flag; the worker sees it at its next check and winds down.
  if (seams_.Prompter.AskYesNo(kStopQuestion, app::kProductTitle)) app_.TaskRunning = 0;
}

void UserInputRules::Escape() {
  if (!Busy()) return seams_.Desk.Quit(0);
  // The Stop question first, unless the task was stopped already; the
  // task's end closes the application, so nothing it was doing is cut off.
  if (app_.TaskRunning && !seams_.Prompter.AskYesNo(kStopQuestion, app::kProductTitle)) return;
  // The task may have ended while the question was open, in which case the application quits at
  // once.
  if (!Busy()) return seams_.Desk.Quit(0);
  app_.TaskRunning = 0;
  // Clearing both flags makes the task stop; its end then quits through TaskEnded.
  app_.ConversionActive = 0;
  quit_when_ended_ = true;
}

void UserInputRules::Help() { seams_.Desk.OpenAddress(seams_.Help.Manual); }
void UserInputRules::Homepage() { seams_.Desk.OpenAddress(seams_.Help.Homepage); }
void UserInputRules::About() { seams_.Desk.ShowAbout(); }

}  // namespace ui
