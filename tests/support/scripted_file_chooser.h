// A FileChooser that shows nothing: each dialog takes the next answer that
// the test queued (cancel when none is left) and records its caption.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sys/file_chooser.h"

namespace testing_support {

class ScriptedFileChooser : public sys::FileChooser {
 public:
  std::vector<std::string> OpenFiles(const std::string& caption, const std::string&) override {
    captions.push_back(caption);
    if (files.empty()) return {};
    auto answer = files.front();
    files.pop_front();
    return answer;
  }
  std::optional<std::string> OpenFile(const std::string& caption, const std::string&) override {
    return Next(caption);
  }
  std::optional<std::string> ChooseFolder(const std::string& caption) override {
    return Next(caption);
  }

  // Answers of OpenFiles; an empty list is Cancel.
  std::deque<std::vector<std::string>> files;
  // Answers of OpenFile and ChooseFolder; nullopt is Cancel.
  std::deque<std::optional<std::string>> paths;
  std::vector<std::string> captions;

 private:
  std::optional<std::string> Next(const std::string& caption) {
    captions.push_back(caption);
    if (paths.empty()) return std::nullopt;
    auto answer = paths.front();
    paths.pop_front();
    return answer;
  }
};

}  // namespace testing_support
