// Files of the calendar, contact and group writers: the output file, which
// is created before anything else happens and whose every write is
// checked, and the temporary files through which attachments, pictures and
// document links pass on their way into an output file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "ln/ln_note.h"
#include "sys/temp_folder.h"

namespace pim::detail {

// One output file. Create makes it (emptying an existing file); Finish
// writes the bytes and closes it. A file that did not get all its bytes is
// removed again, so no cut-off file is left that looks like a good one.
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

// A file in the private temp folder that is deleted when this object goes
// away. Its name comes from the temp folder alone, never from a document.
class TempFile {
 public:
  TempFile(sys::TempFolder& folder, const std::string& extension)
      : path_(folder.NewFilePath(extension)) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Reads the whole file at `path` into `bytes`. False when it cannot be
// opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Creates the file at `path` with `bytes`. False when it cannot be created
// or written.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// Detaches `attachment` into a temporary file, reads the file back into
// `bytes` and deletes it. False when the attachment could not be detached
// or its file could not be read.
bool ReadAttachment(const LNAttachment& attachment, sys::TempFolder& temp, std::string& bytes);

}  // namespace pim::detail
