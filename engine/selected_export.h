// The export of checked folders: the folders ticked in the preview tree,
// taken from the tree when the export starts, each exported into its own
// directory below the destination, with the run's log lines, events,
// folder bar and totals.
#pragma once

#include <string>
#include <vector>

#include "engine/check_box_tree.h"
#include "engine/nsf_exporter.h"
#include "sys/prompter.h"

namespace engine {

// One ticked folder of the tree.
struct CheckedFolder {
  // The directory levels from the tree's root (the database's file name)
  // down to the folder, each after the folder mapping.
  std::vector<std::string> Levels;
  NOTEID NoteId = 0;
  // Logged as "Dumping Folder " rather than "Dumping Folder :\t ": the
  // folder is the first of its parent's children, or the first ticked one.
  bool FirstOfSiblings = false;
};

// Every ticked item of `tree` but its root and the levels that are no
// folder of their own, once each, in display order.
std::vector<CheckedFolder> CheckedFolders(const CXHtmlTree& tree,
                                          const app::ConversionSettings& settings);

// The tree's text of an item as a directory name: a count the tree shows
// after the name ("Inbox [12]") is dropped.
std::string FolderNameOfItemText(const std::string& text);

// The item of the folder named `name` below the tree's root: the names
// the scan shows with "/" between levels ("Projects/2024"), or a Notes
// folder name with "\\" ("Projects\\2024", "($Inbox)"). 0 when none.
FolderTree::Node FindFolderItem(const CXHtmlTree& tree, const std::string& name);

// The folders below the tree's root as FindFolderItem takes them, in
// display order ("Inbox", "Projects", "Projects/2024").
std::vector<std::string> FolderItemNames(const CXHtmlTree& tree);

// Whole seconds as "%d:%d:%d" hours, minutes, seconds, whole days dropped
// from the hours (25:02:03 gives "1:2:3").
std::string ElapsedTimeText(long long seconds);

// Exports `folders` from the open database into `destination`. Returns
// true when the user stopped the run.
bool ExportCheckedFolders(NsfExporter& exporter, const std::vector<CheckedFolder>& folders,
                          const std::string& destination, sys::Prompter& prompter);

}  // namespace engine
