// File dialogs: the windows show the desktop's open-file and folder
// dialogs, tests answer them from a script.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sys {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Several files to open; `filter` as "NSF Files (*.nsf)". Empty when the
  // user cancelled.
  virtual std::vector<std::string> OpenFiles(const std::string& caption,
                                             const std::string& filter) = 0;
  // One file to open; nothing when the user cancelled.
  virtual std::optional<std::string> OpenFile(const std::string& caption,
                                              const std::string& filter) = 0;
  // A folder; nothing when the user cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& caption) = 0;
};

// A chooser whose every dialog is cancelled: for front ends that take
// their paths from elsewhere (the command line, batch programs).
class NoFileChooser : public FileChooser {
 public:
  std::vector<std::string> OpenFiles(const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
};

}  // namespace sys
