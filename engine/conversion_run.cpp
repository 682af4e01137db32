#include "engine/conversion_run.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <set>

#include "engine/earlier_output.h"
#include "engine/finished_marker.h"
#include "engine/folder_names.h"
#include "engine/output_folders.h"
#include "engine/parallel_run.h"
#include "engine/progress_bar.h"
#include "notes/placeholder_address.h"
#include "sys/durable_file.h"
#include "sys/folder_lock.h"
#include "sys/whole_file.h"
#include "sys/write_failure.h"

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
  FolderDirectories directories(database_folder,
                                exporter.Settings.Tree == app::OutputTree::Thunderbird);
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
    SendFolderName(exporter.ProgressTarget, name);
    std::string folder_path;
    const bool created = directories.Create(name, folder_path);
    log.WriteLineAndEvent("Dumping Folder :\t " + folder_path);
    if (!created) {
      // The writers still report each document they cannot write.
      log.WriteLineAndEvent(FolderNotCreatedLine(folder_path, directories.Error()));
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

namespace {

std::string HolderText(long holder) {
  return holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
}

}  // namespace

std::string BusyFolderLine(const std::string& folder, long holder) {
  return "ERROR: Folder path :\t " + folder + " is being written by another run" +
         HolderText(holder) + "; the database is left untouched";
}

std::string BusyFolderMovedLine(const std::string& folder, long holder,
                                const std::string& instead) {
  return "Folder path :\t " + folder + " is being written by another run" + HolderText(holder) +
         "; this database goes to " + instead;
}

std::string UnusableLockLine(const std::string& lock_path, const std::string& reason) {
  return "ERROR: Folder path :\t the lock " + lock_path + " cannot be taken (" + reason +
         "); the database is not converted";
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

std::string StopCause() {
  return sys::DiskFullNoted() ? "Stopped, no space left on device" : "Stopped by the user";
}

std::string StopSummary(size_t databases_done, size_t databases, std::uint64_t folders_left) {
  return StopCause() + ": " + std::to_string(databases_done) + " of " + std::to_string(databases) +
         " databases, " + std::to_string(folders_left) + " folders not converted";
}

namespace {

// The databases' output folders of one run: a second database of the same
// file name (also in another letter case) gets " (2)" before its
// extension, so no database's files replace another's.
// A folder path (ending in "/") as a key of folders that many file
// systems do not tell apart: letter case folded, without the "/".
std::string FolderKey(const std::string& folder) {
  std::string text = folder.substr(0, folder.size() - 1);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// `folder` (ending in "/") numbered `n`: "mail.nsf/" as "mail (2).nsf/";
// n 1 is the folder itself.
std::string NumberedFolder(const std::string& folder, int n) {
  if (n <= 1) return folder;
  std::string name = folder.substr(0, folder.size() - 1);
  const size_t slash = name.rfind('/');
  const std::string parent = name.substr(0, slash + 1);
  name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = stem.size() == name.size() ? "" : name.substr(stem.size());
  return parent + stem + " (" + std::to_string(n) + ")" + extension + "/";
}

// The databases' output folders of one run: a second database of the same
// file name (also in another letter case) gets " (2)" before its
// extension, so no database's files replace another's.
class DatabaseFolders {
 public:
  std::string Take(const std::string& folder) {
    std::string unique = folder;
    for (int n = 2; used_.count(FolderKey(unique)); ++n) unique = NumberedFolder(folder, n);
    used_.insert(FolderKey(unique));
    return unique;
  }
  // Gives back a folder taken but not used, for a later database of the
  // run (the one whose finished output it holds).
  void Release(const std::string& folder) { used_.erase(FolderKey(folder)); }
  const std::set<std::string>& Used() const { return used_; }

 private:
  std::set<std::string> used_;
};

// Why a database's folder moved on: a file has the folder's name.
std::string FileInTheWayLine(const std::string& folder, const std::string& instead) {
  return "Folder path :\t " + folder + " is a file, not a folder; this database goes to " + instead;
}

// The database another than `nsf_path` whose output `folder` holds, by its
// owner record or its finished-marker; empty when none.
std::string OtherDatabaseIn(const std::string& folder, const std::string& nsf_path) {
  if (const std::optional<FolderOwner> owner = ReadFolderOwner(folder))
    return owner->Database == OwnerOf(nsf_path, "").Database ? "" : owner->Database;
  const std::optional<FinishedMarker> marker = ReadFinishedMarker(folder);
  return marker && marker->Database != nsf_path ? marker->Database : "";
}

// True when `folder` holds the finished-marker of `nsf_path` converted with
// the options of `options_key`, and every output it lists is still there
// with its size; a line in `lines` says why a marker of the database is
// not trusted.
bool IsFinished(const std::string& folder, const std::string& nsf_path,
                const std::string& options_key, std::vector<std::string>& lines) {
  const std::optional<FinishedMarker> marker = ReadFinishedMarker(folder);
  if (!marker || marker->Database != nsf_path || marker->Options != options_key) return false;
  const std::string missing = MissingOutput(folder, *marker);
  if (missing.empty()) return true;
  lines.push_back("The finished output of " + nsf_path + " is not whole (" + app::LogSafe(missing) +
                  "); the database is converted again");
  return false;
}

// Clears the database folder of an earlier run's files, with a line when
// there were any and one for what had to stay.
void ClearOutputFolder(const std::string& folder, std::vector<std::string>& lines) {
  const ClearedOutput cleared = ClearEarlierOutput(folder);
  if (cleared.FilesRemoved > 0)
    lines.push_back("Removed " + std::to_string(cleared.FilesRemoved) +
                    " files of an earlier run from " + folder);
  for (const std::string& path : cleared.Left)
    lines.push_back("Left in place (not written by this program): " + app::LogSafe(path));
}

// The output folder a database claimed: locked by this run and owned by
// the database, or an error that refuses the database.
struct ClaimedFolder {
  std::string Folder;
  std::unique_ptr<sys::FolderLock> Lock;
  std::string Error;  // the error line when no folder could be claimed
};

// Claims the planned folder of `database`, or the next free "NAME (n)" one
// when another run holds it locked or another database owns it. The owner
// record is written before the folder is handed back; `lines` get what
// the claim passed over.
ClaimedFolder ClaimFolder(const PlannedDatabase& database, const FolderOwner& owner,
                          std::vector<std::string>& lines) {
  ClaimedFolder claimed;
  std::string folder = database.OutputFolder;
  std::set<std::string> tried{FolderKey(folder)};
  int n = 1;
  // The next folder of the database's name that it has not tried and no
  // other database of the run was given.
  const auto next_folder = [&] {
    for (;;) {
      const std::string candidate = NumberedFolder(database.NamedFolder, ++n);
      const std::string key = FolderKey(candidate);
      if (!tried.count(key) && !(database.RunFolders && database.RunFolders->count(key))) {
        tried.insert(key);
        return candidate;
      }
    }
  };
  // Bounded, so a destination full of others' folders ends with an error.
  for (int tries = 0; tries < 1000; ++tries) {
    if (IsFileNotFolder(folder)) {
      const std::string instead = next_folder();
      lines.push_back(FileInTheWayLine(folder, instead));
      folder = instead;
      continue;
    }
    if (!MakeDirectory(folder)) {
      claimed.Error = FolderNotCreatedLine(folder, errno);
      return claimed;
    }
    auto lock = std::make_unique<sys::FolderLock>(folder);
    if (lock->GetState() == sys::FolderLock::State::Unusable) {
      claimed.Error = UnusableLockLine(lock->Path(), lock->Error());
      return claimed;
    }
    if (lock->GetState() == sys::FolderLock::State::Busy) {
      const std::string instead = next_folder();
      lines.push_back(BusyFolderMovedLine(folder, lock->Holder(), instead));
      folder = instead;
      continue;
    }
    const std::optional<FolderOwner> recorded = ReadFolderOwner(folder);
    std::string other;
    if (recorded && !(*recorded == owner)) {
      other = recorded->Database + " (replica " + recorded->Replica + ")";
    } else if (!recorded && !HoldsNoFiles(folder)) {
      // A folder of an earlier version is this database's only when its
      // marker names it; other files are no one's to remove.
      const std::optional<FinishedMarker> marker = ReadFinishedMarker(folder);
      if (!marker)
        other = "no known database";
      else if (marker->Database != database.File.NsfPath)
        other = marker->Database;
    }
    if (!other.empty()) {
      const std::string instead = next_folder();
      lines.push_back("Folder path :\t " + folder + " holds the output of " + app::LogSafe(other) +
                      "; this database goes to " + instead);
      folder = instead;
      continue;
    }
    if (!recorded && !WriteFolderOwner(folder, owner)) {
      claimed.Error = "ERROR: Folder path :\t " + folder +
                      " cannot be claimed: its owner record cannot be written";
      return claimed;
    }
    claimed.Folder = folder;
    claimed.Lock = std::move(lock);
    return claimed;
  }
  claimed.Error = "ERROR: Folder path :\t no free folder for " + database.NamedFolder;
  return claimed;
}

// Puts every output of the database in `folder` on the disk, then its
// finished-marker listing them. False when either failed.
bool MarkFinished(const std::string& folder, FinishedMarker marker) {
  marker.Outputs = ListFinishedOutputs(folder);
  return sys::SyncFileSystemOf(folder) && WriteFinishedMarker(folder, marker);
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
      database.NamedFolder = wanted_folder;
      database.OutputFolder = database_folders.Take(wanted_folder);
      // Another database's output (one of the same file name, from another
      // run or another share of the list) is never replaced.
      // Nor is a file (the database itself, beside which the destination
      // may be) taken for the folder.
      for (;;) {
        const std::string taken = database.OutputFolder;
        const bool file_in_the_way = IsFileNotFolder(taken);
        const std::string other = file_in_the_way ? "" : OtherDatabaseIn(taken, file.NsfPath);
        if (!file_in_the_way && other.empty()) break;
        database.OutputFolder = database_folders.Take(wanted_folder);
        database_folders.Release(taken);
        database.PlanLines.push_back(file_in_the_way
                                         ? FileInTheWayLine(taken, database.OutputFolder)
                                         : "Folder path :\t " + taken + " holds the output of " +
                                               app::LogSafe(other) + "; this database goes to " +
                                               database.OutputFolder);
      }
    }
    plan.push_back(std::move(database));
  }
  const auto run_folders = std::make_shared<const std::set<std::string>>(database_folders.Used());
  for (PlannedDatabase& database : plan) database.RunFolders = run_folders;
  return plan;
}

namespace {

// Opens the database's store; 0 (with the reason in `status`) when it
// cannot be opened.
int OpenStore(NsfExporter& exporter, const NsfFileEntry& file, LNSTATUS& status) {
  exporter.CloseDatabase();
  try {
    return exporter.OpenDatabase(file.NsfPath, file.ServerName, &status);
  } catch (const LNError& error) {
    status = error.GetStatus();
    return 0;
  }
}

// The open database's catalogue, every folder exported into
// `database_folder`, the finished-marker of a database converted to its
// end without an error, and the database's totals.
void ConvertOpenDatabase(NsfExporter& exporter, const NsfFileEntry& file,
                         const std::string& database_folder, const std::string& options_key,
                         DatabaseOutcome& outcome) {
  RunLog& log = exporter.Log();
  log.WriteLineAndEvent(" Database Open\r\n");
  // A store made before its documents and views carried checksums reads
  // as before, but what is read from it cannot be checked.
  if (!exporter.Database.IsVerifiable()) {
    log.WriteLineAndEvent(
        "WARNING: " + app::LogSafe(file.NsfPath) +
        " was built without checksums over its documents and views; what is read from "
        "it cannot be verified (build it again with mkdb or import-dxl to have it checked)");
    log.CountWarning();
  }
  log.WriteLineAndEvent("Processing Folders\r\n");
  exporter.Catalogue = exporter.BuildFolderCatalogue(NsfExporter::CatalogueFor::Conversion);
  if (exporter.CatalogueError != LNNOERROR) {
    char reason[LNERROR_MESSAGE_LENGTH];
    LNGetErrorMessageText(exporter.CatalogueError, reason, sizeof reason);
    log.WriteLineAndEvent("ERROR: The folder list of " + file.NsfPath +
                          " cannot be read whole: " + reason);
    log.CountError();
  } else if (exporter.Catalogue.empty()) {
    // A mail database always has folders: none at all means its views
    // could not be read, and converting nothing is no conversion.
    log.WriteLineAndEvent("ERROR: " + file.NsfPath + " shows no folder or view to convert");
    log.CountError();
  }
  for (const FolderEntry& entry : exporter.Catalogue) outcome.Folders.push_back(entry.Name);
  // A stop inside a folder ends the whole run, not just this database.
  exporter.OutputFolder = database_folder;
  outcome.Stopped = ExportAllFolders(exporter, database_folder, outcome.FoldersLeft) == 0;
  exporter.Catalogue.clear();
  // Only a database converted to its end without an error is finished: a
  // later --resume converts any other again.
  if (!outcome.Stopped && outcome.FoldersLeft == 0 && log.DatabaseErrors() == 0 &&
      !exporter.App().LogWriteFailed) {
    if (MarkFinished(database_folder, {file.NsfPath, options_key, std::nullopt})) {
      log.WriteLine(FinishedMarkerLine(file.NsfPath));
      outcome.MarkedFinished = true;
    } else {
      log.WriteLineAndEvent("WARNING: the output of " + database_folder +
                            " cannot be put on the disk or its finished-marker cannot be "
                            "written; --resume will convert the database again");
      log.CountWarning();
    }
  }
  log.Write("\r\n" + std::string(90, '/') + "\r\n\r\n");
  log.Write("Database Extracted Successfully\r\n");
  log.AddEvent("Database Extracted Successfully\r\n");
  log.WriteLineAndEvent("Warnings in current database:\t " +
                        std::to_string(log.DatabaseWarnings()));
  log.WriteLineAndEvent("Errors in current database:\t " + std::to_string(log.DatabaseErrors()));
}

// Why the file did not open (not a store, damaged, missing...).
void LogOpenFailure(RunLog& log, const NsfFileEntry& file, LNSTATUS status) {
  char reason[LNERROR_MESSAGE_LENGTH];
  LNGetErrorMessageText(status, reason, sizeof reason);
  log.WriteLineAndEvent(file.NsfPath + "\r\nERROR: Database cannot be Opened\r\n");
  log.WriteLine(reason);
  // The event list shows the reason as the error it is.
  log.AddEvent(std::string("ERROR: ") + reason);
  log.CountError();
}

}  // namespace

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
  // The store is opened first: its replica ID names the folder's owner.
  LNSTATUS status = LNNOERROR;
  const int opened = OpenStore(exporter, file, status);
  std::vector<std::string> lines = database.PlanLines;
  ClaimedFolder claimed;
  const std::string options_key = OutputOptionsKey(exporter.Settings);
  if (opened) {
    claimed = ClaimFolder(database,
                          OwnerOf(file.NsfPath, exporter.Database.GetReplicaID().GetText()), lines);
    if (!claimed.Folder.empty()) {
      // Files a killed run left half written are never mistaken for output.
      sys::RemovePartialFiles(claimed.Folder);
      if (exporter.Settings.SkipFinishedDatabases &&
          IsFinished(claimed.Folder, file.NsfPath, options_key, lines)) {
        for (const std::string& line : lines) log.WriteLine(line);
        log.WriteLineAndEvent(AlreadyConvertedLine(file.NsfPath));
        outcome.Skipped = true;
        exporter.CloseDatabase();
        return outcome;
      }
      // The database is converted from scratch: what an earlier run of it
      // left goes, its finished-marker first.
      ClearOutputFolder(claimed.Folder, lines);
    }
  }
  for (const std::string& line : lines) log.WriteLine(line);
  log.WriteLineAndEvent("Processing NSF File: " + file.NsfPath);
  log.WriteLineAndEvent("Open Database: " + file.NsfPath);
  if (opened && claimed.Folder.empty()) {
    // No folder of its own: nothing of the database is written.
    log.WriteLineAndEvent(claimed.Error);
    log.CountError();
  } else if (opened) {
    ConvertOpenDatabase(exporter, file, claimed.Folder, options_key, outcome);
  } else {
    LogOpenFailure(log, file, status);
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
  SendDatabaseCount(exporter.ProgressTarget, plan.size());
  if (workers > 1 && plan.size() > 1) {
    tally = ConvertInParallel(exporter, plan, workers);
  } else {
    for (const PlannedDatabase& database : plan) {
      if (exporter.ConsumeStop()) {
        tally.Stopped = true;
        break;
      }
      SendDatabaseBegun(exporter.ProgressTarget, tally.DatabasesBegun);
      ++tally.DatabasesBegun;
      const DatabaseOutcome outcome = ConvertDatabase(exporter, database);
      tally.Add(outcome);
      if (outcome.Stopped) break;
    }
  }
  exporter.CloseDatabase();

  if (tally.Stopped) {
    const std::string summary = StopSummary(tally.DatabasesBegun, files.size(), tally.FoldersLeft);
    log.WriteLine(summary);
    if (report) {
      report->StopSummary = summary;
      report->DatabasesBegun = tally.DatabasesBegun;
      for (size_t i = tally.DatabasesBegun; i < plan.size(); ++i)
        report->DatabasesNotBegun.push_back(plan[i].File.NsfPath);
    }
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
  if (app.PlaceholderAddresses > 0)
    log.WriteLine(notes::PlaceholderTotalLine(app.PlaceholderAddresses));
  exporter.EndWork();
  const std::string completed = "Conversion from NSF to MBOX file Completed.";
  prompter.ShowMessage(completed, app::kProductTitle, sys::PromptIcon::Information);
  log.WriteLineAndEvent(completed);
  return tally.Stopped;
}

}  // namespace engine
