/*
 * Creates and checks output directories, names each database's output folder, and reads and writes
 * the owner record that ties a folder to a database by its replica and path. FolderDirectories
 * turns a Notes folder name into a chain of directories under the database folder. It remembers
 * every folder directory it has handed out, so two folders never share one, even on file systems
 * that ignore letter case.
 */
#include "engine/output_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/file_names.h"
#include "engine/folder_names.h"
#include "mail/thunderbird_tree.h"
#include "sys/durable_file.h"
#include "sys/folder_lock.h"
#include "sys/write_failure.h"

namespace engine {

bool MakeDirectory(const std::string& path) {
  // Any other error than an existing name is recorded through NoteWriteFailure, which also feeds
  // the full-disk check that stops a run.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  if (errno != EEXIST) {
    sys::NoteWriteFailure(path, errno);
    return false;
  }
  // stat follows links, so a link to an existing directory is accepted as the directory.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // A file (or a link to none) holds the name: say so, not "File exists".
  errno = ENOTDIR;
  return false;
}

std::string FolderNotCreatedLine(const std::string& folder, int error) {
  std::string line = "ERROR: Folder path :\t " + folder + " cannot be created";
  if (error != 0) line += std::string(": ") + std::strerror(error);
  return line;
}

bool IsFileNotFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  // False when nothing exists at the path; true for a file, or for a link whose target is missing
  // or is not a directory.
  return ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

namespace {

constexpr const char* kOwnerFirstLine = "Pellitrane output owner 1";
constexpr const char* kReplicaField = "Replica: ";
constexpr const char* kDatabaseField = "Database: ";
// The size limit handed to ReadRecordLines for an owner record.
constexpr std::uint64_t kMaxOwnerBytes = 64 * 1024;

}  // namespace

FolderOwner OwnerOf(const std::string& nsf_path, const std::string& replica) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(nsf_path, error);
  // If the path cannot be made canonical, it is kept as given.
  return {replica, error ? nsf_path : absolute.string()};
}

std::optional<FolderOwner> ReadFolderOwner(const std::string& folder) {
  const auto lines =
      sys::ReadRecordLines(folder + kOwnerRecordName, kOwnerFirstLine, kMaxOwnerBytes);
  if (!lines) return std::nullopt;
  FolderOwner owner;
  bool has_replica = false, has_database = false;
  for (const std::string& line : *lines) {
    // TakeField is called first so that every line is offered for both fields; a record missing
    // either field is rejected.
    has_replica = sys::TakeField(line, kReplicaField, owner.Replica) || has_replica;
    has_database = sys::TakeField(line, kDatabaseField, owner.Database) || has_database;
  }
  if (!has_replica || !has_database) return std::nullopt;
  return owner;
}

bool WriteFolderOwner(const std::string& folder, const FolderOwner& owner) {
  // Each field takes exactly one line, so a value with a newline could not be read back and is
  // refused.
  if (owner.Database.find('\n') != std::string::npos ||
      owner.Replica.find('\n') != std::string::npos)
    return false;
  return sys::WriteDurableFile(folder + kOwnerRecordName,
                               std::string(kOwnerFirstLine) + "\n" + kReplicaField + owner.Replica +
                                   "\n" + kDatabaseField + owner.Database + "\n");
}

bool HoldsNoFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path root(folder);
  // Directory options none: links to directories are not followed, and symlink_status below sees
  // them as links, which count as content.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error) return false;
    if (fs::is_directory(status)) continue;
    // The folder lock file is ignored only directly in the folder and only as a regular file.
    if (it.depth() == 0 && it->path().filename() == sys::FolderLock::kFileName &&
        fs::is_regular_file(status))
      continue;
    return false;
  }
  // A folder that does not exist holds no files; any other error in the walk counts as not empty.
  return !error || error == std::errc::no_such_file_or_directory;
}

std::string DatabaseOutputFolder(const std::string& destination, const std::string& nsf_path,
                                 const std::string& server_name) {
  std::string name = nsf_path;
  // A local file contributes only its file name, for example "archive.nsf" from
  // "mail/archive.nsf". A server path keeps every part, with its slashes and backslashes dropped.
  if (server_name.empty()) {
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  std::string cleaned;
  for (char c : name)
    if (c != '/' && c != '\\') cleaned += c;
  cleaned = PortableDirectoryName(RemoveControlCharacters(cleaned));
  std::string folder = destination;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + cleaned + "/";
}

bool FolderDirectories::Create(const std::string& name, std::string& path) {
  return Create(SplitNotesFolderName(name), path);
}

bool FolderDirectories::Create(const std::vector<std::string>& parts, std::string& path) {
  path = database_folder_;
  bool ok = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string component = SafeDirectoryName(parts[i]);
    if (subfolder_directories_ && i + 1 < parts.size())
      component = TruncateUtf8(component, kMaxFileNameBytes - 4) + mail::kSubfolderSuffix;
    if (i + 1 == parts.size()) {
      // The folder's own directory: never one another folder wrote into,
      // also where letter case is ignored.
      std::string unique = component;
      // Only the last level is made unique; parent directories are shared by sibling folders. A
      // second "Inbox" becomes "Inbox (2)", then "Inbox (3)", and twelve bytes are kept free for
      // that suffix.
      for (int n = 2; used_.count(CaseFoldedName(path + unique + "/")); ++n)
        unique = TruncateUtf8(component, kMaxFileNameBytes - 12) + " (" + std::to_string(n) + ")";
      component = unique;
    }
    path += component + "/";
    // Every level is still attempted after a failure; error_ keeps the errno of the first failure.
    if (!MakeDirectory(path) && ok) {
      ok = false;
      error_ = errno;
    }
  }
  // The path is recorded even when creation failed, so a later folder with the same name still
  // gets a new directory.
  used_.insert(CaseFoldedName(path));
  return ok;
}

}  // namespace engine
