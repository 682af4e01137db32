// Whole files in one step: an output file whose every write is checked and
// that is removed again when it did not get all its bytes, and a file read
// back in full with a size limit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sys {

class WriteBehindFiles;

// The ending of an output file's name while it is being written; a run
// that is killed leaves only files marked so, never a cut file under its
// final name.
inline constexpr const char* kPartialSuffix = ".partial";

// The name a file at `path` has until it is whole: `path` and
// kPartialSuffix. A file name too long to take the suffix within the file
// system's limit on a name (NAME_MAX bytes) is cut first, between two UTF-8
// characters, so that every name the final file may have has a partial
// name too.
std::string PartialPath(std::string_view path);

// One output file. Create makes it under its partial name; Write adds
// bytes to it as they are made; Finish writes the last bytes, closes it and
// renames it to its final name (replacing an existing file). A file that
// did not get all its bytes is removed again, so no cut-off file is left
// that looks like a good one. Only a regular file is ever removed: an
// output path may name a device or a pipe, which is not ours to delete.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the file cannot be created.
  bool Create(const std::string& path);
  // Adds `bytes` to the file, for a file too large to hold in memory. False
  // when they were not written; the file is then not finished, Finish
  // removes it.
  bool Write(std::string_view bytes);
  // Writes `bytes`, flushes and closes. False when any of it failed; the
  // file is removed then. A written file is handed to `behind` when given.
  bool Finish(std::string_view bytes, WriteBehindFiles* behind = nullptr);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;          // the final name
  std::string partial_path_;  // the name while being written
  long long written_ = 0;     // the bytes Write added
  int write_error_ = 0;       // the errno value of the Write that failed
};

// Removes the partial files a killed run left below `folder` (regular
// files whose names end in kPartialSuffix); returns how many.
std::size_t RemovePartialFiles(const std::string& folder);

// Creates the file at `path` with `bytes` (an OutputFile made and finished
// at once). False when it cannot be created or written.
bool WriteWholeFile(const std::string& path, std::string_view bytes,
                    WriteBehindFiles* behind = nullptr);

// The whole regular file at `path` into `bytes`; false when it cannot be
// opened or read, is not a regular file, or holds `limit` bytes or more.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes);

}  // namespace sys
