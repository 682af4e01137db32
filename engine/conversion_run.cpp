#include "engine/conversion_run.h"

#include "engine/folder_names.h"
#include "engine/output_folders.h"
#include "engine/progress_bar.h"

namespace engine {

namespace {

// Exports every catalogued folder of the open database into
// `database_folder`; 0 when the user stopped the run.
int ExportAllFolders(NsfExporter& exporter, const std::string& database_folder) {
  app::CLotusNotesApp& app = exporter.App();
  RunLog& log = exporter.Log();
  ProgressBar folder_bar(sys::WM_PROGRESS_FOLDER_SETRANGE, sys::WM_PROGRESS_FOLDER_SETPOS);
  const auto& catalogue = exporter.Catalogue;
  folder_bar.SetRange(exporter.ProgressTarget, catalogue.size());
  folder_bar.SetPos(exporter.ProgressTarget, 0);
  FolderDirectories directories(database_folder);
  int result = 1;
  for (size_t i = 0; i < catalogue.size() && app.ConversionActive != 0; ++i) {
    folder_bar.SetPos(exporter.ProgressTarget, i);
    const std::string name = MappedFolderName(exporter.Settings, catalogue[i].Name);
    std::string folder_path;
    const bool created = directories.Create(name, folder_path);
    log.WriteLineAndEvent("Dumping Folder :\t " + folder_path);
    if (!created) {
      // The writers still report each document they cannot write.
      log.WriteLineAndEvent("ERROR: Folder path :\t " + folder_path + " cannot be created");
      log.CountError();
    }
    if (exporter.ExportFolder(folder_path, catalogue[i].NoteId, exporter.Settings.MboxMode) == 0) {
      result = 0;
      break;
    }
  }
  folder_bar.SetPos(exporter.ProgressTarget, catalogue.size());
  return result;
}

}  // namespace

bool ExtractAll(NsfExporter& exporter, const std::vector<NsfFileEntry>& files,
                sys::Prompter& prompter) {
  app::CLotusNotesApp& app = exporter.App();
  RunLog& log = exporter.Log();
  if (!files.empty() && !files.front().Destination.empty()) {
    std::string destination = files.front().Destination;
    if (destination.back() != '/') destination += '/';
    log.WriteLineAndEvent("Resultant folder path: " + destination);
  }
  app.CountErrors = 1;
  log.WriteLine("Start Processing Time:\t" + RunLog::TimeText(LocalTimeNow(), "::"));
  log.WriteLineAndEvent("Extracting All Database's.\r\n");

  bool stopped = false;
  for (const NsfFileEntry& file : files) {
    if (app.ConsumeStop()) {
      stopped = true;
      break;
    }
    app.DatabaseWarnings = 0;
    app.DatabaseErrors = 0;
    const std::string database_folder =
        DatabaseOutputFolder(file.Destination, file.NsfPath, file.ServerName);
    const bool folder_ready = MakeDirectory(database_folder);

    exporter.CloseDatabase();
    log.WriteLineAndEvent("Processing NSF File: " + file.NsfPath);
    log.WriteLineAndEvent("Open Database: " + file.NsfPath);
    LNSTATUS status = LNNOERROR;
    int opened = 0;
    try {
      opened = exporter.OpenDatabase(file.NsfPath, file.ServerName, &status);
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
      exporter.Catalogue = exporter.BuildFolderCatalogue();
      // A stop inside a folder ends the whole run, not just this database.
      stopped = ExportAllFolders(exporter, database_folder) == 0;
      exporter.Catalogue.clear();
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
  exporter.CloseDatabase();

  log.WriteLineAndEvent("All Database's Extracted\r\n");
  log.WriteLine("Total Warnings:\t " + std::to_string(app.TotalWarnings));
  log.WriteLine("Total Errors:\t" + std::to_string(app.TotalErrors));
  app.TaskRunning = 0;
  const std::string completed = "Conversion from NSF to MBOX file Completed.";
  prompter.ShowMessage(completed, app::kProductTitle, sys::PromptIcon::Information);
  log.WriteLineAndEvent(completed);
  return stopped;
}

}  // namespace engine
