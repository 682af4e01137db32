// Message boxes of the windows: the product title as caption, the
// information icon, Yes and No for questions.
#pragma once

#include <QPointer>
#include <QWidget>

#include "sys/prompter.h"

namespace ui {

class QtPrompter : public sys::Prompter {
 public:
  // The boxes are owned by `owner` while it exists.
  explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace ui
