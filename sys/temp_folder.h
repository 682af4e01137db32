// The process's private temporary folder: one directory (mode 0700) under
// the system temp directory, removed with everything in it when the owner
// goes away. Detached attachments, pictures and document-link files live
// there only until they are embedded.
#pragma once

#include <atomic>
#include <string>

namespace sys {

class TempFolder {
 public:
  // Creates the directory; throws std::runtime_error when it cannot.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The directory path, ending in "/".
  const std::string& Path() const { return path_; }

  // A new file path inside the folder, unique for this folder, with the
  // given extension (".bin", ".ndl"...). No document text ever takes part
  // in the name.
  std::string NewFilePath(const std::string& extension);

 private:
  std::string path_;
  std::atomic<unsigned long long> next_{0};
};

// The system temp directory: $TMPDIR when it is a directory, else /tmp.
std::string SystemTempDirectory();

}  // namespace sys
