#include "engine/conversion_run.h"

#include "engine/folder_names.h"
#include "engine/output_folders.h"
#include "engine/progress_bar.h"

namespace engine {

ConversionRun::ConversionRun(NsfExporter& exporter, MainWindowData& main_window,
                             sys::Prompter& prompter, FolderTree* tree, StatusLine* status)
    : exporter_(exporter),
      main_window_(main_window),
      prompter_(prompter),
      tree_(tree),
      status_(status) {}

ConversionRun::~ConversionRun() { Wait(); }

void ConversionRun::Wait() {
  if (worker_.joinable()) worker_.join();
}

void ConversionRun::StartJob() {
  app::CLotusNotesApp& app = exporter_.App();
  app.TaskRunning = 1;
  app.ConversionActive = 1;
  exporter_.Settings = app.Snapshot();
  exporter_.RestartSession();
  exporter_.Catalogue.clear();
  exporter_.PreviewItems.clear();
  app.ResetRunCounters();
  Wait();
  worker_ = std::thread([this] { DatabaseJob(); });
}

void ConversionRun::DatabaseJob() {
  app::CLotusNotesApp& app = exporter_.App();
  RunLog& log = exporter_.Log();
  {
    NotesThread notes_thread(exporter_.Session);
    std::string destination =
        main_window_.RunFileList.empty() ? "" : main_window_.RunFileList.front().Destination;
    if (!destination.empty()) {
      if (destination.back() != '/') destination += '/';
      log.WriteLineAndEvent("Resultant folder path: " + destination);
    }
    if (main_window_.ExtractAll == 0) {
      exporter_.CloseDatabase();
      if (!main_window_.PreviewFile.empty() && tree_ && status_)
        PreviewScan(exporter_, main_window_.PreviewFile, "", *tree_, *status_, prompter_);
    } else {
      ExtractAll();
    }
    app.TaskRunning = 0;
    exporter_.CloseDatabase();
  }
  app.ConversionActive = 0;
}

void ConversionRun::ExtractAll() {
  app::CLotusNotesApp& app = exporter_.App();
  RunLog& log = exporter_.Log();
  app.CountErrors = 1;
  log.WriteLine("Start Processing Time:\t" + RunLog::TimeText(LocalTimeNow(), "::"));
  log.WriteLineAndEvent("Extracting All Database's.\r\n");

  for (NsfFileEntry& file : main_window_.RunFileList) {
    if (app.ConversionActive == 0) {
      app.ConversionActive = 1;
      break;
    }
    app.DatabaseWarnings = 0;
    app.DatabaseErrors = 0;
    const std::string database_folder =
        DatabaseOutputFolder(file.Destination, file.NsfPath, file.ServerName);
    const bool folder_ready = MakeDirectory(database_folder);

    exporter_.CloseDatabase();
    log.WriteLineAndEvent("Processing NSF File: " + file.NsfPath);
    log.WriteLineAndEvent("Open Database: " + file.NsfPath);
    LNSTATUS status = LNNOERROR;
    bool stopped = false;
    int opened = 0;
    try {
      opened = exporter_.OpenDatabase(file.NsfPath, file.ServerName, &status);
    } catch (const LNError& error) {
      status = error.GetStatus();
    }
    if (opened) {
      log.WriteLineAndEvent(" Database Open\r\n");
      log.WriteLineAndEvent("Processing Folders\r\n");
      if (!folder_ready) {
        log.WriteLineAndEvent("ERROR: Folder path :\t " + database_folder + " cannot be created");
        log.CountError();
      }
      exporter_.Catalogue = exporter_.BuildFolderCatalogue();
      // A stop inside a folder ends the whole run, not just this database.
      stopped = ExportAllFolders(database_folder) == 0;
      exporter_.Catalogue.clear();
      log.Write("\r\n" + std::string(90, '/') + "\r\n\r\n");
      log.Write("Database Extracted Successfully\r\n");
      log.AddEvent("Database Extracted Successfully\r\n");
      log.WriteLineAndEvent("Warnings in current database:\t " +
                            std::to_string(app.DatabaseWarnings));
      log.WriteLineAndEvent("Errors in current database:\t " + std::to_string(app.DatabaseErrors));
    } else {
      // Why the file did not open (not a store, damaged, missing...).
      char reason[LNERROR_MESSAGE_LENGTH];
      LNGetErrorMessageText(status, reason, sizeof reason);
      log.WriteLineAndEvent(file.NsfPath + "\r\nERROR: Database cannot be Opened\r\n");
      log.WriteLineAndEvent(reason);
      log.CountError();
    }
    if (stopped) break;
  }
  exporter_.CloseDatabase();

  log.WriteLineAndEvent("All Database's Extracted\r\n");
  log.WriteLine("Total Warnings:\t " + std::to_string(app.TotalWarnings));
  log.WriteLine("Total Errors:\t" + std::to_string(app.TotalErrors));
  app.TaskRunning = 0;
  const std::string completed = "Conversion from NSF to MBOX file Completed.";
  prompter_.ShowMessage(completed, app::kProductTitle, sys::PromptIcon::Information);
  log.WriteLineAndEvent(completed);
}

int ConversionRun::ExportAllFolders(const std::string& database_folder) {
  app::CLotusNotesApp& app = exporter_.App();
  RunLog& log = exporter_.Log();
  ProgressBar folder_bar(sys::WM_PROGRESS_FOLDER_SETRANGE, sys::WM_PROGRESS_FOLDER_SETPOS);
  const auto& catalogue = exporter_.Catalogue;
  folder_bar.SetRange(exporter_.ProgressTarget, catalogue.size());
  folder_bar.SetPos(exporter_.ProgressTarget, 0);
  FolderDirectories directories(database_folder);
  int result = 1;
  for (size_t i = 0; i < catalogue.size() && app.ConversionActive != 0; ++i) {
    folder_bar.SetPos(exporter_.ProgressTarget, i);
    const std::string name = MappedFolderName(exporter_.Settings, catalogue[i].Name);
    std::string folder_path;
    const bool created = directories.Create(name, folder_path);
    log.WriteLineAndEvent("Dumping Folder :\t " + folder_path);
    if (!created) {
      // The writers still report each document they cannot write.
      log.WriteLineAndEvent("ERROR: Folder path :\t " + folder_path + " cannot be created");
      log.CountError();
    }
    if (exporter_.ExportFolder(folder_path, catalogue[i].NoteId, app.MboxMode) == 0) {
      result = 0;
      break;
    }
  }
  folder_bar.SetPos(exporter_.ProgressTarget, catalogue.size());
  return result;
}

}  // namespace engine
