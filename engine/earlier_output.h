// What an earlier run left in a database's output folder, cleared before
// the database is converted again, so the folder holds only this run's
// files: no stale mail of other dates or options, no half of a stopped run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct ClearedOutput {
  std::size_t FilesRemoved = 0;
  // Paths below the folder that were left in place: files this program
  // does not write, symbolic links, and what could not be removed.
  std::vector<std::string> Left;
};

// True for a file name this program writes into an output folder: MBOX,
// EML, iCalendar, vCard and group or header text files, partial files and
// the finished-marker.
bool IsWrittenOutputName(const std::string& name);

// The same for the file `name` in the directory open as `dir_fd` (or
// AT_FDCWD with a path): also a file of the Thunderbird tree, which has no
// extension of its own and is known by its first bytes, the "From " of an
// MBOX entry. A symbolic link is never opened.
bool IsWrittenOutputFile(int dir_fd, const std::string& name);

// Removes, below `folder` (ending in "/"), the files this program writes
// and the directories that are empty then. Symbolic links are never
// followed nor removed, and a `folder` that is itself a link is left
// alone, so nothing outside the folder is touched; the folder's lock file
// and owner record stay. Only for a folder this database owns.
ClearedOutput ClearEarlierOutput(const std::string& folder);

}  // namespace engine
