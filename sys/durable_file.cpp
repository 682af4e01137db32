/*
 * Writes small record files so that they reach the disk whole or not at all, and reads them back.
 * WriteDurableFile writes a partial file, flushes it, renames it into place and then flushes the
 * parent directory with SyncDirectory. ReadRecordLines checks the header line, and TakeField
 * splits the "field value" lines after it.
 */
#include "sys/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "sys/whole_file.h"
#include "sys/write_failure.h"

namespace sys {

namespace {

// "a/b" gives "a", "/b" gives "/", and a bare name gives ".", the current directory.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool SyncFileSystemOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool synced = ::syncfs(fd) == 0;
  ::close(fd);
  return synced;
}

bool SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool WriteDurableFile(const std::string& path, std::string_view bytes) {
  const std::string partial = PartialPath(path);
  ::unlink(partial.c_str());
  const int fd =
      ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    NoteWriteFailure(path, errno);
    return false;
  }
  FirstFailure step;
  errno = 0;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = step(n > 0);
    if (ok) done += static_cast<size_t>(n);
  }
  // fsync and close run even after a failed write, so the descriptor is not left open. The rename
  // happens only when every earlier step succeeded.
  ok = step(::fsync(fd) == 0) && ok;
  ok = step(::close(fd) == 0) && ok;
  ok = ok && step(std::rename(partial.c_str(), path.c_str()) == 0);
  if (!ok) {
    ::unlink(partial.c_str());
    NoteWriteFailure(path, step.Error());
    return false;
  }
  // The file is already under its name here, so false means only that the rename may not be on the
  // disk yet.
  return SyncDirectory(ParentOf(path));
}

std::optional<std::vector<std::string>> ReadRecordLines(const std::string& path,
                                                        std::string_view first_line,
                                                        std::uint64_t limit) {
  struct stat st;
  // Uses lstat, not stat, so a symbolic link at the path is refused rather than read through.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes;
  if (!ReadWholeFile(path, limit, bytes)) return std::nullopt;
  std::istringstream text(bytes);
  std::string line;
  if (!std::getline(text, line) || line != first_line) return std::nullopt;
  std::vector<std::string> lines;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

// With field "owner " and line "owner 1234", the value is "1234". A line equal to the field gives
// an empty value and true.
bool TakeField(const std::string& line, std::string_view field, std::string& value) {
  if (line.size() < field.size() || line.compare(0, field.size(), field) != 0) return false;
  value = line.substr(field.size());
  return true;
}

}  // namespace sys
