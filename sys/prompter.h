// Message boxes: the windows show them, the command line prints them, tests
// script the answers.
#pragma once

#include <string>

namespace sys {

enum class PromptIcon { Information, Warning, Error, Question };

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           PromptIcon icon) = 0;
  // True for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
};

// Shows nothing and answers every question No: for jobs and programs that
// run without a person to answer.
class SilentPrompter : public Prompter {
 public:
  void ShowMessage(const std::string&, const std::string&, PromptIcon) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

}  // namespace sys
