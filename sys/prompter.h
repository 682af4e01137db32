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

}  // namespace sys
