// A Prompter that workers may call: it runs each message box on the window
// thread and hands the answer back.
#pragma once

#include "sys/prompter.h"
#include "ui/window_thread.h"

namespace ui {

class MarshalledPrompter : public sys::Prompter {
 public:
  MarshalledPrompter(sys::Prompter& prompter, WindowThread& thread)
      : prompter_(prompter), thread_(thread) {}

  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override {
    thread_.Call([&] { prompter_.ShowMessage(text, caption, icon); });
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    bool answer = false;
    thread_.Call([&] { answer = prompter_.AskYesNo(text, caption); });
    return answer;
  }

 private:
  sys::Prompter& prompter_;
  WindowThread& thread_;
};

}  // namespace ui
