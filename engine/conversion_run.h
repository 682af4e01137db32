// The run over all files: every NSF file of the list is opened in turn and
// every folder of its catalogue exported, with the run's log lines, events
// and totals; and the preview scan, which fills the preview tree. Both run
// on the calling thread: the job runner calls them on its worker.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/host.h"
#include "engine/nsf_exporter.h"
#include "sys/prompter.h"

namespace engine {

// What a run over all files tells its front end beside the log.
struct RunReport {
  // The StopSummary line, when the user stopped the run.
  std::string StopSummary;
  // Folders given a new name that no database of the run had.
  std::vector<std::string> UnusedFolderMappings;
  // Databases left alone because an earlier run finished them with the
  // same options (only when SkipFinishedDatabases is set).
  std::uint64_t DatabasesSkipped = 0;
  // After a stop: how many databases were begun, and the paths of those
  // never begun, in the order given.
  std::uint64_t DatabasesBegun = 0;
  std::vector<std::string> DatabasesNotBegun;
};

// Converts every folder of every file into the file's Destination. Returns
// true when the user stopped the run. With `workers` above 1, up to that
// many databases are converted at once, each by a worker with its own
// exporter and Notes session; the log, the problems report and the totals
// are the same as when they are converted one after another.
bool ExtractAll(NsfExporter& exporter, const std::vector<NsfFileEntry>& files,
                sys::Prompter& prompter, RunReport* report = nullptr, unsigned workers = 1);

// One database of a run over all files, as the run decides it before the
// first is converted: its output folder (a second database of the same
// file name gets " (2)"), or that it is the same file named again. The
// folder is only a first choice: the database claims it when it is
// converted, and takes the next free "NAME (n)" folder when another run
// holds it locked or another database owns it.
struct PlannedDatabase {
  NsfFileEntry File;
  std::string OutputFolder;
  bool NamedTwice = false;
  // Log lines of the planning (a folder passed over because it holds
  // another database's finished output), written with the database's own.
  std::vector<std::string> PlanLines;
  // The folder the database's name gives, before any " (n)".
  std::string NamedFolder;
  // The folders planned for the databases of the run (letter case folded,
  // without the closing "/"), which a claim never takes from another.
  std::shared_ptr<const std::set<std::string>> RunFolders;
};

// The databases of a run, in list order.
std::vector<PlannedDatabase> PlanDatabases(const std::vector<NsfFileEntry>& files);

// What became of one database.
struct DatabaseOutcome {
  bool Stopped = false;              // the user stopped the run inside it
  std::uint64_t FoldersLeft = 0;     // its folders not begun
  std::vector<std::string> Folders;  // the names of its catalogued folders
  bool Skipped = false;              // an earlier run finished it (resume)
  bool MarkedFinished = false;       // its finished-marker was written
};

// Converts one planned database with `exporter`, with its log lines.
DatabaseOutcome ConvertDatabase(NsfExporter& exporter, const PlannedDatabase& database);

// What the databases of a run came to, for its closing lines.
struct RunTally {
  bool Stopped = false;
  size_t DatabasesBegun = 0;
  std::uint64_t FoldersLeft = 0;
  std::set<std::string> FoldersSeen;
  std::uint64_t DatabasesSkipped = 0;

  void Add(const DatabaseOutcome& outcome) {
    Stopped = Stopped || outcome.Stopped;
    if (outcome.Skipped) ++DatabasesSkipped;
    FoldersLeft += outcome.FoldersLeft;
    FoldersSeen.insert(outcome.Folders.begin(), outcome.Folders.end());
  }
};

// The line a stopped run writes to its log and the command line prints:
// "Stopped by the user: N of M databases, K folders not converted", with
// the databases begun and the folders of the stopped database not begun.
// A run that a full disk stopped begins "Stopped, no space left on device:".
std::string StopSummary(size_t databases_done, size_t databases, std::uint64_t folders_left);

// What stopped the run, to begin its stop lines: "Stopped by the user", or
// "Stopped, no space left on device" once a write found the disk full.
std::string StopCause();

// The line of a database skipped because an earlier run finished it.
std::string AlreadyConvertedLine(const std::string& nsf_path);
// The line of a database converted to its end without an error, once its
// finished-marker is in place.
std::string FinishedMarkerLine(const std::string& nsf_path);
// The closing line of a run that skips finished databases:
// "N databases skipped: already converted".
std::string SkippedDatabasesLine(std::uint64_t skipped);

// The error line of a database folder that another run holds locked, when
// the database is left untouched (the export of checked folders).
std::string BusyFolderLine(const std::string& folder, long holder);
// The line of a database folder that another run holds locked, with the
// folder the database goes to instead.
std::string BusyFolderMovedLine(const std::string& folder, long holder, const std::string& instead);
// The error line of a database folder whose lock cannot be taken or made.
std::string UnusableLockLine(const std::string& lock_path, const std::string& reason);

// The preview scan: opens the database, builds the catalogue and fills the
// preview tree, with its status lines.
void PreviewScan(NsfExporter& exporter, const std::string& nsf_path, const std::string& server_name,
                 FolderTree& tree, StatusLine& status, sys::Prompter& prompter);

}  // namespace engine
