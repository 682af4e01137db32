// Message boxes of the windows: the product title as caption, the icon of
// the message's kind, Yes and No for questions. A box is centred on the
// window the user is working in (the main window hides while the preview
// and progress windows show) and modal to it, with the keyboard focus on
// its default button: Enter answers Yes or OK, Escape No.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "sys/prompter.h"

namespace ui {

class QtPrompter : public sys::Prompter {
 public:
  // `owner` is the parent when no other window of the program shows.
  explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;

  // Closes the question box that is open, as No; nothing when none is.
  void CloseOpenQuestion();

 private:
  // The window a new box belongs to.
  QWidget* Parent() const;
  int Run(QMessageBox& box);

  QPointer<QWidget> owner_;
  QPointer<QMessageBox> question_;
};

}  // namespace ui
