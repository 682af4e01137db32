/*
 * Writes UTF-8 text to a file as UTF-16LE. Open or Create starts a new file with the FF FE mark,
 * and Write converts each piece with Utf8ToUtf16LE. failed_ keeps any failed write until Close
 * reports it.
 */
#include "sys/utf16_file.h"

#include <sys/stat.h>

#include "sys/utf16.h"

namespace sys {

Utf16LeFile::~Utf16LeFile() { Close(); }

bool Utf16LeFile::Open(const std::string& path, bool append) {
  Close();
  failed_ = false;
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  // Appending writes no mark, because the mark goes only at the start of a new or truncated file.
  if (exists && append) {
    file_ = std::fopen(path.c_str(), "ab");
    return file_ != nullptr;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  static const char kBom[] = {'\xFF', '\xFE'};
  // A failed mark still returns true, since the file is open. The failure shows in the next Write
  // or in Close.
  if (std::fwrite(kBom, 1, 2, file_) != 2) failed_ = true;
  return true;
}

bool Utf16LeFile::Create(const std::string& path) {
  Close();
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wbx");
  if (!file_) return false;
  static const char kBom[] = {'\xFF', '\xFE'};
  if (std::fwrite(kBom, 1, 2, file_) != 2) failed_ = true;
  return true;
}

bool Utf16LeFile::Write(std::string_view utf8) {
  if (!file_) return false;
  std::string bytes = Utf8ToUtf16LE(utf8);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool Utf16LeFile::Close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace sys
