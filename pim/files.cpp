/*
 * Output and temporary files for the writers. An OutputFile is opened by Create and completed by
 * Finish; if it is destroyed while still open, or any step of Finish fails, its path is removed
 * when it names a regular file. A TempFile removes its path when destroyed, so ReadAttachment
 * drops the detached copy on every return.
 */
#include "pim/files_p.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace pim::detail {

namespace {

// Only a regular file is ever removed again: an output path may name a
// device or a pipe, which is not ours to delete.
void RemoveRegularFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

}  // namespace

// A file still open here never went through Finish, so it is incomplete and is removed.
OutputFile::~OutputFile() {
  if (file_) {
    std::fclose(file_);
    RemoveRegularFile(path_);
  }
}

bool OutputFile::Create(const std::string& path) {
  if (file_) return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  path_ = path;
  return true;
}

bool OutputFile::Finish(std::string_view bytes) {
  if (!file_) return false;
  // Each step runs even after an earlier one failed, so the file is always closed; clearing file_
  // keeps the destructor from closing it again.
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  written = std::fflush(file_) == 0 && written;
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!written) RemoveRegularFile(path_);
  return written;
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fclose(file) == 0 && written;
  return written;
}

bool ReadAttachment(const LNAttachment& attachment, sys::TempFolder& temp, std::string& bytes) {
  TempFile file(temp, ".att");
  if (attachment.Detach(file.Path()) != LNNOERROR) return false;
  return ReadWholeFile(file.Path(), bytes);
}

}  // namespace pim::detail
