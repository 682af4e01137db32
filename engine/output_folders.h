// The output tree: one folder per database below the destination, and one
// directory per exported Notes folder below that, nested as the Notes
// folders are.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace engine {

// The database's output folder: destination + the file name of `nsf_path`
// (its whole text when a server holds it), without "/" and "\", + "/".
// Control characters become blanks and invalid UTF-8 U+FFFD; a name that
// is empty, "." or ".." becomes "_", and a device name ("nul.nsf") gets "_"
// ("nul_.nsf").
std::string DatabaseOutputFolder(const std::string& destination, const std::string& nsf_path,
                                 const std::string& server_name);

// Creates the directories of the folders of one database. Each component
// of a Notes folder name ("Projects\2024") becomes one directory, cleaned
// so that it stays inside its parent; a folder whose directory another
// folder of the same database used already (in any letter case, since
// many file systems ignore it) gets " (2)", " (3)" ... so that no folder's
// files replace another's.
class FolderDirectories {
 public:
  explicit FolderDirectories(std::string database_folder)
      : database_folder_(std::move(database_folder)) {}

  // Creates the directory for the folder `name` and returns its path
  // (ending in "/") in `path`. False when a directory could not be
  // created; `path` then names the one that was wanted.
  bool Create(const std::string& name, std::string& path);
  // The same for a folder given as its levels, outermost first.
  bool Create(const std::vector<std::string>& levels, std::string& path);

 private:
  std::string database_folder_;
  std::set<std::string> used_;  // the directories used, letter case folded
};

// Creates `path` (a directory) when it is missing; true when it exists now.
bool MakeDirectory(const std::string& path);

}  // namespace engine
