#include "engine/conversion_run.h"

#include <sys/stat.h>

#include <cctype>
#include <optional>
#include <set>

#include "engine/earlier_output.h"
#include "engine/finished_marker.h"
#include "engine/folder_names.h"
#include "engine/output_folders.h"
#include "engine/parallel_run.h"
#include "sys/folder_lock.h"
#include "sys/whole_file.h"
#include "engine/progress_bar.h"
#include "notes/placeholder_address.h"

namespace engine {

namespace {

// Exports every catalogued folder of the open database into
// `database_folder`; 0 when the user stopped the run.
int ExportAllFolders(NsfExporter& exporter, const std::string& database_folder,
                     std::uint64_t& folders_left) {
  RunLog& log = exporter.Log();
  ProgressBar folder_bar(sys::WM_PROGRESS_FOLDER_SETRANGE, sys::WM_PROGRESS_FOLDER_SETPOS);
  const auto& catalogue = exporter.Catalogue;
  folder_bar.SetRange(exporter.ProgressTarget, catalogue.size());
  folder_bar.SetPos(exporter.ProgressTarget, 0);
  FolderDirectories directories(database_folder);
  int result = 1;
  size_t exported = 0;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    // A stop that comes between two folders ends the run here, as one
    // inside a folder would.
    if (exporter.ConsumeStop()) {
      result = 0;
      break;
    }
    folder_bar.SetPos(exporter.ProgressTarget, i);
    const std::string name = MappedFolderName(exporter.Settings, catalogue[i].Name);
    log.SetProblemFolder(catalogue[i].Name);
    std::string folder_path;
    const bool created = directories.Create(name, folder_path);
    log.WriteLineAndEvent("Dumping Folder :\t " + folder_path);
    if (!created) {
      // The writers still report each document they cannot write.
      log.WriteLineAndEvent("ERROR: Folder path :\t " + folder_path + " cannot be created");
      log.CountError();
    }
    const int finished =
        exporter.ExportFolder(folder_path, catalogue[i].NoteId, exporter.Settings.MboxMode);
    ++exported;
    if (finished == 0) {
      result = 0;
      break;
    }
  }
  folder_bar.SetPos(exporter.ProgressTarget, catalogue.size());
  folders_left = catalogue.size() - exported;
  return result;
}

}  // namespace

std::string BusyFolderLine(const std::string& folder, long holder) {
  return "ERROR: Folder path :\t " + folder + " is being written by another run" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : "") +
         "; the database is left untouched";
}

std::string AlreadyConvertedLine(const std::string& nsf_path) {
  return "Already converted with the same options, skipped: " + nsf_path;
}

std::string FinishedMarkerLine(const std::string& nsf_path) {
  return "Finished-marker written for " + nsf_path;
}

std::string SkippedDatabasesLine(std::uint64_t skipped) {
  return std::to_string(skipped) + (skipped == 1 ? " database" : " databases") +
         " skipped: already converted";
}

std::string StopSummary(size_t databases_done, size_t databases, std::uint64_t folders_left) {
  return "Stopped by the user: " + std::to_string(databases_done) + " of " +
         std::to_string(databases) + " databases, " + std::to_string(folders_left) +
         " folders not converted";
}

namespace {

// The databases' output folders of one run: a second database of the same
// file name (also in another letter case) gets " (2)" before its
// extension, so no database's files replace another's.
class DatabaseFolders {
 public:
  std::string Take(const std::string& folder) {
    std::string name = folder.substr(0, folder.size() - 1);
    const size_t slash = name.rfind('/');
    const std::string parent = name.substr(0, slash + 1);
    name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? "" : name.substr(stem.size());
    std::string unique = name;
    for (int n = 2; used_.count(Lower(parent + unique)); ++n)
      unique = stem + " (" + std::to_string(n) + ")" + extension;
    used_.insert(Lower(parent + unique));
    return parent + unique + "/";
  }
  // Gives back a folder taken but not used, for a later database of the
  // run (the one whose finished output it holds).
  void Release(const std::string& folder) {
    used_.erase(Lower(folder.substr(0, folder.size() - 1)));
  }

 private:
  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  std::set<std::string> used_;
};

// True when `folder` holds the finished-marker of a database other than
// `nsf_path`.
bool HoldsOtherDatabase(const std::string& folder, const std::string& nsf_path) {
  const std::optional<FinishedMarker> marker = ReadFinishedMarker(folder);
  return marker && marker->Database != nsf_path;
}

// True when `folder` holds the finished-marker of `nsf_path` converted with
// the options of `options_key`.
bool IsFinished(const std::string& folder, const std::string& nsf_path,
                const std::string& options_key) {
  const std::optional<FinishedMarker> marker = ReadFinishedMarker(folder);
  return marker && marker->Database == nsf_path && marker->Options == options_key;
}

// Clears the database folder of an earlier run's files, with a log line
// when there were any and one for what had to stay.
void ClearOutputFolder(const std::string& folder, RunLog& log) {
  const ClearedOutput cleared = ClearEarlierOutput(folder);
  if (cleared.FilesRemoved > 0)
    log.WriteLine("Removed " + std::to_string(cleared.FilesRemoved) +
                  " files of an earlier run from " + folder);
  for (const std::string& path : cleared.Left)
    log.WriteLine("Left in place (not written by this program): " + app::LogSafe(path));
}

// The file a path names, to tell the same database named twice.
std::string FileIdentity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return path;
}

}  // namespace

std::vector<PlannedDatabase> PlanDatabases(const std::vector<NsfFileEntry>& files) {
  std::vector<PlannedDatabase> plan;
  DatabaseFolders database_folders;
  std::set<std::string> files_seen;
  for (const NsfFileEntry& file : files) {
    PlannedDatabase database;
    database.File = file;
    database.NamedTwice = !files_seen.insert(FileIdentity(file.NsfPath)).second;
    if (!database.NamedTwice) {
      const std::string wanted_folder =
          DatabaseOutputFolder(file.Destination, file.NsfPath, file.ServerName);
      database.OutputFolder = database_folders.Take(wanted_folder);
      // Another database's finished output (one of the same file name, from
      // another run or another share of the list) is never replaced.
      while (HoldsOtherDatabase(database.OutputFolder, file.NsfPath)) {
        const std::string taken = database.OutputFolder;
        database.OutputFolder = database_folders.Take(wanted_folder);
        database_folders.Release(taken);
        database.PlanLines.push_back("Folder path :\t " + taken + " holds the converted output of " +
                                     app::LogSafe(ReadFinishedMarker(taken)->Database) +
                                     "; this database goes to " + database.OutputFolder);
      }
    }
    plan.push_back(std::move(database));
  }
  return plan;
}

DatabaseOutcome ConvertDatabase(NsfExporter& exporter, const PlannedDatabase& database) {
  RunLog& log = exporter.Log();
  const NsfFileEntry& file = database.File;
  DatabaseOutcome outcome;
  log.SetProblemDatabase(file.NsfPath);
  if (database.NamedTwice) {
    log.WriteLineAndEvent("WARNING:Database is named twice and converted once: " + file.NsfPath);
    log.CountWarning();
    return outcome;
  }
  log.ResetDatabaseCounts();
  for (const std::string& line : database.PlanLines) log.WriteLine(line);
  const std::string& database_folder = database.OutputFolder;
  const bool folder_ready = MakeDirectory(database_folder);
  // Two runs writing one database folder at once would mix their files.
  sys::FolderLock folder_lock(database_folder);
  if (!folder_lock.Acquired()) {
    log.WriteLineAndEvent(BusyFolderLine(database_folder, folder_lock.Holder()));
    log.CountError();
    return outcome;
  }
  // Files a killed run left half written are never mistaken for output.
  sys::RemovePartialFiles(database_folder);
  const std::string options_key = OutputOptionsKey(exporter.Settings);
  if (exporter.Settings.SkipFinishedDatabases &&
      IsFinished(database_folder, file.NsfPath, options_key)) {
    log.WriteLineAndEvent(AlreadyConvertedLine(file.NsfPath));
    outcome.Skipped = true;
    return outcome;
  }
  // The database is converted from scratch: what an earlier run left goes,
  // its finished-marker first.
  ClearOutputFolder(database_folder, log);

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
    exporter.Catalogue = exporter.BuildFolderCatalogue(NsfExporter::CatalogueStop::Whole);
    for (const FolderEntry& entry : exporter.Catalogue) outcome.Folders.push_back(entry.Name);
    // A stop inside a folder ends the whole run, not just this database.
    exporter.OutputFolder = database_folder;
    outcome.Stopped = ExportAllFolders(exporter, database_folder, outcome.FoldersLeft) == 0;
    exporter.Catalogue.clear();
    // Only a database converted to its end without an error is finished: a
    // later --resume converts any other again.
    if (!outcome.Stopped && outcome.FoldersLeft == 0 && folder_ready && log.DatabaseErrors() == 0 &&
        !exporter.App().LogWriteFailed) {
      if (WriteFinishedMarker(database_folder, {file.NsfPath, options_key})) {
        log.WriteLine(FinishedMarkerLine(file.NsfPath));
        outcome.MarkedFinished = true;
      } else {
        log.WriteLineAndEvent("WARNING: the finished-marker of " + database_folder +
                              " cannot be written; --resume will convert the database again");
        log.CountWarning();
      }
    }
    log.Write("\r\n" + std::string(90, '/') + "\r\n\r\n");
    log.Write("Database Extracted Successfully\r\n");
    log.AddEvent("Database Extracted Successfully\r\n");
    log.WriteLineAndEvent("Warnings in current database:\t " +
                          std::to_string(log.DatabaseWarnings()));
    log.WriteLineAndEvent("Errors in current database:\t " + std::to_string(log.DatabaseErrors()));
  } else {
    // Why the file did not open (not a store, damaged, missing...).
    char reason[LNERROR_MESSAGE_LENGTH];
    LNGetErrorMessageText(status, reason, sizeof reason);
    log.WriteLineAndEvent(file.NsfPath + "\r\nERROR: Database cannot be Opened\r\n");
    log.WriteLine(reason);
    // The event list shows the reason as the error it is.
    log.AddEvent(std::string("ERROR: ") + reason);
    log.CountError();
  }
  exporter.CloseDatabase();
  return outcome;
}

bool ExtractAll(NsfExporter& exporter, const std::vector<NsfFileEntry>& files,
                sys::Prompter& prompter, RunReport* report, unsigned workers) {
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

  // Output folders are named in list order before any database is begun,
  // so they are the same however many workers convert them.
  const std::vector<PlannedDatabase> plan = PlanDatabases(files);
  RunTally tally;
  if (workers > 1 && plan.size() > 1) {
    tally = ConvertInParallel(exporter, plan, workers);
  } else {
    for (const PlannedDatabase& database : plan) {
      if (exporter.ConsumeStop()) {
        tally.Stopped = true;
        break;
      }
      ++tally.DatabasesBegun;
      const DatabaseOutcome outcome = ConvertDatabase(exporter, database);
      tally.Add(outcome);
      if (outcome.Stopped) break;
    }
  }
  exporter.CloseDatabase();

  if (tally.Stopped) {
    const std::string summary =
        StopSummary(tally.DatabasesBegun, files.size(), tally.FoldersLeft);
    log.WriteLine(summary);
    if (report) report->StopSummary = summary;
  }
  if (report && exporter.Settings.FolderMappingEnabled == 1)
    for (const auto& [name, new_name] : exporter.Settings.FolderNameMap)
      if (!new_name.empty() && !tally.FoldersSeen.count(name))
        report->UnusedFolderMappings.push_back(name);
  if (exporter.Settings.SkipFinishedDatabases)
    log.WriteLineAndEvent(SkippedDatabasesLine(tally.DatabasesSkipped));
  if (report) report->DatabasesSkipped = tally.DatabasesSkipped;
  log.WriteLineAndEvent("All Database's Extracted\r\n");
  log.WriteLine("Total Warnings:\t " + std::to_string(app.TotalWarnings));
  log.WriteLine("Total Errors:\t" + std::to_string(app.TotalErrors));
  if (app.PlaceholderAddresses > 0) log.WriteLine(notes::PlaceholderTotalLine(app.PlaceholderAddresses));
  app.TaskRunning = 0;
  const std::string completed = "Conversion from NSF to MBOX file Completed.";
  prompter.ShowMessage(completed, app::kProductTitle, sys::PromptIcon::Information);
  log.WriteLineAndEvent(completed);
  return tally.Stopped;
}

}  // namespace engine
