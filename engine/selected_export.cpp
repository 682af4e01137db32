/*
 * Exports the folders checked in one database's folder tree. CheckedFolders turns each checked
 * item with a note ID into a CheckedFolder holding its mapped level names, and
 * ExportCheckedFolders locks the database's output folder, hands each folder to the exporter in
 * its own directory and writes the run's totals. FindFolderItem and FolderItemNames go between
 * slash-separated folder names and tree items. The folder lock lives in ExportCheckedFolders until
 * it returns, after EndWork and the closing message.
 */
#include "engine/selected_export.h"

#include <chrono>
#include <memory>
#include <cctype>

#include "engine/folder_names.h"
#include "engine/output_folders.h"
#include "engine/conversion_run.h"
#include "engine/file_names.h"
#include "engine/finished_marker.h"
#include "engine/progress_bar.h"
#include "notes/placeholder_address.h"
#include "sys/folder_lock.h"
#include "sys/whole_file.h"

namespace engine {
namespace {

constexpr const char* kFolderSeparator =
    "\r\n ----------------------------------------------------------------------------\r\n";

}  // namespace

// Seconds as unpadded h:m:s with whole days dropped: 90061 (one day and 1:01:01) gives 25-24=1,
// 1501-1500=1 and 90061-90060=1, so "1:1:1".
std::string ElapsedTimeText(long long e) {
  return std::to_string(e / 3600 - 24 * (e / 86400)) + ":" +
         std::to_string(e / 60 - 60 * (e / 3600)) + ":" + std::to_string(e - 60 * (e / 60));
}

std::string FolderNameOfItemText(const std::string& text) {
  // Only a trailing " [digits]" is a count; a name such as "[Archive]" is
  // the folder's own.
  const size_t open = text.rfind(" [");
  // open + 3 > size - 1 means nothing lies between the brackets: "Inbox [12]" gives "Inbox", while
  // "Inbox []" and "Old [Archive]" stay whole.
  if (open == std::string::npos || text.back() != ']' || open + 3 > text.size() - 1) return text;
  for (size_t i = open + 2; i + 1 < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return text;
  return text.substr(0, open);
}

namespace {

// The item below `parent` reached through `levels`, or 0.
FolderTree::Node FindByLevels(const CXHtmlTree& tree, FolderTree::Node parent,
                              const std::vector<std::string>& levels) {
  for (const std::string& level : levels) {
    parent = tree.FindChild(parent, level);
    if (parent == 0) return 0;
  }
  return parent;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

FolderTree::Node FindFolderItem(const CXHtmlTree& tree, const std::string& name) {
  const FolderTree::Node root = tree.GetRootItem();
  if (root == 0 || name.empty()) return 0;
  // The name split at '/' is tried first, then its CatalogueName form split by
  // SplitNotesFolderName.
  if (FolderTree::Node item = FindByLevels(tree, root, SplitAt(name, '/'))) return item;
  return FindByLevels(tree, root, SplitNotesFolderName(CatalogueName(name)));
}

std::vector<std::string> FolderItemNames(const CXHtmlTree& tree) {
  std::vector<std::string> names;
  const FolderTree::Node root = tree.GetRootItem();
  for (FolderTree::Node item = tree.GetNextItem(root); item != 0; item = tree.GetNextItem(item)) {
    std::string name = tree.GetItemText(item);
    // Parents up to, not including, the root are prefixed: "B" below "A" below the root gives
    // "A/B".
    for (FolderTree::Node up = tree.GetParentItem(item); up != root && up != 0;
         up = tree.GetParentItem(up))
      name = tree.GetItemText(up) + "/" + name;
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<CheckedFolder> CheckedFolders(const CXHtmlTree& tree,
                                          const app::ConversionSettings& settings) {
  std::vector<CheckedFolder> folders;
  const FolderTree::Node root = tree.GetRootItem();
  for (FolderTree::Node item = tree.GetFirstCheckedItem(); item != 0;
       item = tree.GetNextCheckedItem(item)) {
    // The root is the database; a level that only holds nested folders has
    // no folder of its own (no note ID) and gets its directory with them.
    if (item == root || tree.GetItemData(item) == 0) continue;
    CheckedFolder folder;
    folder.NoteId = tree.GetItemData(item);
    // True for the first folder listed and for any item that is its parent's first child; it picks
    // the form of the "Dumping Folder" line.
    folder.FirstOfSiblings = folders.empty() || tree.GetChildItem(tree.GetParentItem(item)) == item;
    // Walks up to the root, inserting each name at the front, so Levels[0] is the root's name and
    // the last level the item's, each with its trailing count removed and then mapped.
    for (FolderTree::Node level = item; level != 0; level = tree.GetParentItem(level))
      folder.Levels.insert(
          folder.Levels.begin(),
          MappedFolderName(settings, FolderNameOfItemText(tree.GetItemText(level))));
    folders.push_back(std::move(folder));
  }
  return folders;
}

namespace {

// The database's output folder, made and locked for the length of the
// export, which changes its folders: what an earlier run of the whole
// database finished is no longer there. False, logged and counted, when
// another run holds the folder or its lock cannot be made.
bool ClaimDatabaseFolder(NsfExporter& exporter, const std::vector<CheckedFolder>& folders,
                         const std::string& base, std::unique_ptr<sys::FolderLock>& folder_lock) {
  // Nothing to claim: true, and an empty list exports nothing.
  if (folders.empty() || folders.front().Levels.empty()) return true;
  RunLog& log = exporter.Log();
  const std::string database_folder =
      base + SafeDirectoryName(folders.front().Levels.front()) + "/";
  MakeDirectory(database_folder);
  // Set even when the lock is not acquired.
  exporter.OutputFolder = database_folder;
  folder_lock = std::make_unique<sys::FolderLock>(database_folder);
  if (!folder_lock->Acquired()) {
    log.WriteLineAndEvent(folder_lock->GetState() == sys::FolderLock::State::Busy
                              ? BusyFolderLine(database_folder, folder_lock->Holder())
                              : UnusableLockLine(folder_lock->Path(), folder_lock->Error()));
    log.CountError();
    return false;
  }
  // Earlier output is removed only once this run holds the lock.
  sys::RemovePartialFiles(database_folder);
  RemoveFinishedMarker(database_folder);
  return true;
}

// Each checked folder into its directory below `base` (none when the
// database's folder could not be claimed); true when the user stopped the
// export during one.
bool ExportEachFolder(NsfExporter& exporter, const std::vector<CheckedFolder>& folders,
                      const std::string& base, ProgressBar& folder_bar, bool claimed) {
  RunLog& log = exporter.Log();
  FolderDirectories directories(base);
  std::uint64_t exported = 0;
  // When the claim failed the loop runs over an empty list, so no folder is written while the
  // totals still are.
  for (const CheckedFolder& folder : claimed ? folders : std::vector<CheckedFolder>{}) {
    // The bar counts folders begun, including those whose directory could not be made.
    folder_bar.SetPos(exporter.ProgressTarget, ++exported);
    std::string folder_name;
    // Levels[0], the database, is left out: {"db", "A", "B"} gives "A/B".
    for (size_t level = 1; level < folder.Levels.size(); ++level)
      folder_name += (level > 1 ? "/" : "") + folder.Levels[level];
    log.SetProblemFolder(folder_name);
    std::string folder_path;
    if (!directories.Create(folder.Levels, folder_path)) {
      log.WriteLineAndEvent(FolderNotCreatedLine(folder_path, directories.Error()));
      log.CountError();
      continue;
    }
    log.Write(kFolderSeparator);
    log.WriteLineAndEvent((folder.FirstOfSiblings ? "Dumping Folder " : "Dumping Folder :\t ") +
                          folder_path);
    // A result of 0 is taken as the user's stop: the remaining folders are skipped and the caller
    // still writes the totals.
    if (exporter.ExportFolder(folder_path, folder.NoteId, exporter.Settings.MboxMode) == 0)
      return true;
  }
  return false;
}

// The closing lines: the time the export took and the run's totals.
void WriteTotals(RunLog& log, const app::CLotusNotesApp& app,
                 std::chrono::steady_clock::time_point start) {
  // steady_clock, so a change of the wall clock during the run does not alter the elapsed time.
  const long long elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  log.WriteLineAndEvent("Elapse Time: " + ElapsedTimeText(elapsed));
  log.WriteLineAndEvent("Total Warnings:\t " + std::to_string(app.TotalWarnings));
  log.WriteLineAndEvent("Total Errors:\t" + std::to_string(app.TotalErrors));
  if (app.PlaceholderAddresses > 0)
    log.WriteLineAndEvent(notes::PlaceholderTotalLine(app.PlaceholderAddresses));
  log.WriteLineAndEvent("Conversion from NSF to MBOX file Completed!!!!");
}

}  // namespace

bool ExportCheckedFolders(NsfExporter& exporter, const std::vector<CheckedFolder>& folders,
                          const std::string& destination, sys::Prompter& prompter) {
  app::CLotusNotesApp& app = exporter.App();
  RunLog& log = exporter.Log();
  std::string base = destination;
  // base always ends in '/'; an empty destination becomes "/".
  if (base.empty() || base.back() != '/') base += '/';
  log.WriteLineAndEvent("Resultant Path: " + base);
  log.SetProblemDatabase(exporter.DatabasePath());
  const auto start = std::chrono::steady_clock::now();
  log.WriteLineAndEvent("Dumping Folder's Start Time:\t" + RunLog::TimeText(LocalTimeNow()));

  ProgressBar folder_bar(sys::WM_PROGRESS_FOLDER_SETRANGE, sys::WM_PROGRESS_FOLDER_SETPOS);
  // The range is the number of checked folders, which the loop's positions count up to.
  folder_bar.SetRange(exporter.ProgressTarget, folders.size());
  folder_bar.SetPos(exporter.ProgressTarget, 0);
  // The database's folder is locked while this export writes it.
  std::unique_ptr<sys::FolderLock> folder_lock;
  const bool claimed = ClaimDatabaseFolder(exporter, folders, base, folder_lock);
  const bool stopped = ExportEachFolder(exporter, folders, base, folder_bar, claimed);

  // Reached whether the export was stopped or the folder left unclaimed.
  WriteTotals(log, app, start);
  exporter.EndWork();
  prompter.ShowMessage("Conversion from NSF to MBOX file Completed.", app::kProductTitle,
                       sys::PromptIcon::Information);
  return stopped;
}

}  // namespace engine
