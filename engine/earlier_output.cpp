/*
 * Recognises the files this program writes, either by name or by an MBOX "From " start, and
 * deletes them depth-first from an output folder. ClearEarlierOutput opens the folder without
 * following a link and hands the descriptor to ClearDirectory. ClearDirectory works on every entry
 * relative to that open directory, so a path swapped for a link partway through cannot lead it
 * elsewhere. Every entry it keeps or cannot delete goes into Left. A directory is deleted only
 * when its own walk added nothing there.
 */
#include "engine/earlier_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "engine/finished_marker.h"
#include "engine/output_folders.h"
#include "mail/maildir.h"
#include "sys/folder_lock.h"
#include "sys/whole_file.h"

namespace engine {

namespace {

// How deep Notes folders nest at most below a database folder; deeper
// trees are not ours.
constexpr int kMaxDepth = 64;

// The name must be strictly longer than `end`, so a file named only ".eml" is not taken as output.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Clears the directory open as `fd` (taken over); `path` names it for the
// list of what was left.
void ClearDirectory(int fd, const std::string& path, int depth, ClearedOutput& result) {
  // fdopendir takes over fd when it succeeds. When it fails, fd is closed here so the descriptor
  // is not leaked.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    result.Left.push_back(path);
    return;
  }
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // The entry is examined without following links, so a symbolic link is never seen as a
    // directory. It fails the regular-file test below and stays.
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      result.Left.push_back(path + name);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // Beyond kMaxDepth levels the subtree is not opened and is listed as left, whole.
      const int child = depth < kMaxDepth
                            ? ::openat(::dirfd(dir.get()), name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : -1;
      if (child < 0) {
        result.Left.push_back(path + name + "/");
        continue;
      }
      const std::size_t left_before = result.Left.size();
      ClearDirectory(child, path + name + "/", depth + 1, result);
      // A directory is removed only when nothing was left in it.
      if (result.Left.size() == left_before &&
          ::unlinkat(::dirfd(dir.get()), name.c_str(), AT_REMOVEDIR) != 0)
        result.Left.push_back(path + name + "/");
      continue;
    }
    // The lock file and owner record are kept, and they are not listed in Left either.
    if (name == sys::FolderLock::kFileName || name == kOwnerRecordName) continue;
    if (!S_ISREG(st.st_mode) || !IsWrittenOutputFile(::dirfd(dir.get()), name)) {
      result.Left.push_back(path + name);
      continue;
    }
    if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) == 0)
      ++result.FilesRemoved;
    else
      result.Left.push_back(path + name);
  }
}

}  // namespace

bool IsWrittenOutputName(const std::string& name) {
  static const char* const kEndings[] = {".mbx", ".eml", ".ics", ".vcf", ".txt", ".ndl"};
  if (name == kFinishedMarkerName || EndsWith(name, sys::kPartialSuffix)) return true;
  if (mail::IsMaildirOutputName(name)) return true;
  for (const char* ending : kEndings)
    if (EndsWith(name, ending)) return true;
  return false;
}

bool IsWrittenOutputFile(int dir_fd, const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (IsWrittenOutputName(slash == std::string::npos ? name : name.substr(slash + 1))) return true;
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // Only a file whose first five bytes, read in one call, are exactly "From " counts. A shorter or
  // unreadable file does not.
  char start[5];
  const ssize_t got = ::read(fd, start, sizeof start);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof start) &&
         std::string_view(start, sizeof start) == "From ";
}

ClearedOutput ClearEarlierOutput(const std::string& folder) {
  ClearedOutput result;
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A missing folder has nothing to clear and is not reported. Any other open failure, a link
    // refused by O_NOFOLLOW among them, lists the folder as left.
    if (errno != ENOENT) result.Left.push_back(folder);
    return result;
  }
  ClearDirectory(fd, folder, 0, result);
  return result;
}

}  // namespace engine
