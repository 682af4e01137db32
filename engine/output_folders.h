// The output tree: one folder per database below the destination, and one
// directory per exported Notes folder below that, nested as the Notes
// folders are.
#pragma once

#include <optional>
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
  // With `subfolder_directories` (the Thunderbird tree) a folder's
  // subfolders go into its name + ".sbd" ("Projects.sbd/2024/").
  explicit FolderDirectories(std::string database_folder, bool subfolder_directories = false)
      : database_folder_(std::move(database_folder)),
        subfolder_directories_(subfolder_directories) {}

  // Creates the directory for the folder `name` and returns its path
  // (ending in "/") in `path`. False when a directory could not be
  // created; `path` then names the one that was wanted.
  bool Create(const std::string& name, std::string& path);
  // The same for a folder given as its levels, outermost first.
  bool Create(const std::vector<std::string>& levels, std::string& path);
  // The system's error number of the first directory the last failed
  // Create could not make.
  int Error() const { return error_; }

 private:
  std::string database_folder_;
  bool subfolder_directories_ = false;
  std::set<std::string> used_;  // the directories used, letter case folded
  int error_ = 0;
};

// Creates `path` (a directory) when it is missing; true when it exists now.
// When false, errno says why (ENOTDIR when a file has the name).
bool MakeDirectory(const std::string& path);

// The log's error line for an output folder that cannot be created, with
// the system's reason for `error` (an errno value; none when 0).
std::string FolderNotCreatedLine(const std::string& folder, int error);

// True when something that is not a directory (the database file itself,
// when the destination is its own folder) has the name of `folder`.
bool IsFileNotFolder(const std::string& folder);

// The owner record of a database's output folder: which database claimed
// the folder, written before its first output, so that no other database
// (one of the same file name from another share, another run or another
// copy) ever writes into it or removes its files.
inline constexpr const char* kOwnerRecordName = ".pellitrane-owner";

struct FolderOwner {
  std::string Replica;   // the store's replica ID as text
  std::string Database;  // the store's absolute path, links resolved
  friend bool operator==(const FolderOwner&, const FolderOwner&) = default;
};

// The owner of the database `nsf_path` with replica ID `replica`.
FolderOwner OwnerOf(const std::string& nsf_path, const std::string& replica);

// The owner record in `folder` (ending in "/"); nothing when there is none
// or it is not one of ours. A symbolic link is never read.
std::optional<FolderOwner> ReadFolderOwner(const std::string& folder);

// Writes the owner record into `folder`, on the disk before it returns.
// False when it failed.
bool WriteFolderOwner(const std::string& folder, const FolderOwner& owner);

// True when `folder` holds nothing but directories and this program's lock
// file: a folder no database has written yet.
bool HoldsNoFiles(const std::string& folder);

}  // namespace engine
