/*
 * Writes each output file under a partial name and renames it into place only once every write,
 * the flush and the close succeeded. A failed or abandoned file is removed and its errno passed to
 * NoteWriteFailure. Create opens the file, Write appends and keeps the first error, and Finish (or
 * else the destructor) ends it. ReadWholeFile reads a regular file back in full, below a size
 * limit.
 */
#include "sys/whole_file.h"

#include "sys/write_behind.h"
#include "sys/write_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include <filesystem>
#include <memory>

namespace sys {
namespace {

// lstat does not follow a symbolic link, so a link, device or pipe at the path is never removed;
// only a regular file itself is.
void RemoveRegularFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(path.c_str());
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string PartialPath(std::string_view path) {
  const std::string_view suffix = kPartialSuffix;
  const size_t name_start = path.rfind('/') + 1;  // 0 without a "/"
  size_t keep = path.size() - name_start;
  // Example with NAME_MAX 255 and the 8-byte suffix: a 300-byte name keeps 247 bytes. If byte 247
  // is a UTF-8 continuation byte (10xxxxxx), keep shrinks until the cut falls before the first
  // byte of a character.
  if (keep + suffix.size() > NAME_MAX) {
    keep = NAME_MAX - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(path[name_start + keep]) & 0xC0) == 0x80) --keep;
  }
  std::string partial(path.substr(0, name_start + keep));
  partial += suffix;
  return partial;
}

OutputFile::~OutputFile() {
  if (file_) {
    std::fclose(file_);
    RemoveRegularFile(partial_path_);
  }
}

bool OutputFile::Create(const std::string& path) {
  if (file_) return false;
  // A device or pipe is written as it is; only files get a partial name.
  struct stat info {};
  // A path that does not exist yet counts as a regular file and gets a partial name.
  const bool special = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  const std::string partial = special ? path : PartialPath(path);
  file_ = std::fopen(partial.c_str(), "wb");
  if (!file_) {
    NoteWriteFailure(path, errno);
    return false;
  }
  path_ = path;
  partial_path_ = partial;
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!file_ || write_error_ != 0) return false;
  // fwrite need not set errno, so it is cleared first, and EIO is recorded when it stays 0.
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    write_error_ = errno != 0 ? errno : EIO;
    return false;
  }
  written_ += static_cast<long long>(bytes.size());
  return true;
}

bool OutputFile::Finish(std::string_view bytes, WriteBehindFiles* behind) {
  if (!file_) return false;
  if (write_error_ != 0) {
    std::fclose(file_);
    file_ = nullptr;
    RemoveRegularFile(partial_path_);
    NoteWriteFailure(path_, write_error_);
    return false;
  }
  FirstFailure step;
  errno = 0;
  bool written =
      bytes.empty() || step(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size());
  // The flush must succeed before the descriptor is handed on, so WriteBehindFiles sees every
  // byte. The size passed counts the earlier Write calls plus these last bytes.
  written = step(std::fflush(file_) == 0) && written;
  if (written && behind && partial_path_ != path_)
    behind->Finished(fileno(file_), written_ + static_cast<long long>(bytes.size()));
  // Each step runs even after an earlier failure, so the file is always closed; step keeps only
  // the first error for the report.
  written = step(std::fclose(file_) == 0) && written;
  file_ = nullptr;
  if (written && partial_path_ != path_)
    written = step(std::rename(partial_path_.c_str(), path_.c_str()) == 0);
  if (!written) {
    RemoveRegularFile(partial_path_);
    NoteWriteFailure(path_, step.Error());
  }
  return written;
}

std::size_t RemovePartialFiles(const std::string& folder) {
  std::size_t removed = 0;
  std::error_code error;
  const std::string suffix = kPartialSuffix;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A name that is the suffix alone is skipped, and so is a symbolic link.
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        it->is_regular_file(error) && !it->is_symlink(error) &&
        std::filesystem::remove(it->path(), error))
      ++removed;
  }
  return removed;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, WriteBehindFiles* behind) {
  OutputFile file;
  return file.Create(path) && file.Finish(bytes, behind);
}

bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // The limit itself is refused too: a limit of 100 accepts at most 99 bytes.
  if (size >= limit) return false;
  bytes.resize(size);
  if (size > 0 && std::fread(bytes.data(), 1, size, file.get()) != size) return false;
  // The file may not have grown since fstat.
  return std::fgetc(file.get()) == EOF && !std::ferror(file.get());
}

}  // namespace sys
