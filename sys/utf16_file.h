// A text file written as UTF-16LE behind the byte-order mark FF FE: the run
// log and the group files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sys {

class Utf16LeFile {
 public:
  Utf16LeFile() = default;
  ~Utf16LeFile();
  Utf16LeFile(const Utf16LeFile&) = delete;
  Utf16LeFile& operator=(const Utf16LeFile&) = delete;

  // Creates the file with FF FE, or when it exists already and `append` is
  // set, opens it and positions at its end (no second byte-order mark).
  // `append` false truncates an existing file. False when it cannot be opened.
  bool Open(const std::string& path, bool append);

  // Creates a new file with FF FE. False when it cannot be created, also
  // when a file of that name exists already (errno is then EEXIST).
  bool Create(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }

  // Appends the UTF-16LE code units of `utf8`, without terminator.
  // False when the bytes did not reach the file.
  bool Write(std::string_view utf8);

  // Flushes and closes; false when a buffered write failed.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace sys
