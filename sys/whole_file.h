// Whole files in one step: an output file whose every write is checked and
// that is removed again when it did not get all its bytes, and a file read
// back in full with a size limit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sys {

// One output file. Create makes it (emptying an existing file); Finish
// writes the bytes and closes it. A file that did not get all its bytes is
// removed again, so no cut-off file is left that looks like a good one.
// Only a regular file is ever removed: an output path may name a device or
// a pipe, which is not ours to delete.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the file cannot be created.
  bool Create(const std::string& path);
  // Writes `bytes`, flushes and closes. False when any of it failed; the
  // file is removed then.
  bool Finish(std::string_view bytes);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// Creates the file at `path` with `bytes` (an OutputFile made and finished
// at once). False when it cannot be created or written.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// The whole regular file at `path` into `bytes`; false when it cannot be
// opened or read, is not a regular file, or holds `limit` bytes or more.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes);

}  // namespace sys
