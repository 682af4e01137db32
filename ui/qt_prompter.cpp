/*
 * Shows the Prompter's messages and questions as Qt message boxes: a message has OK alone, and a
 * question has Yes as its default and No on Escape. Both go through Run, which makes the box modal
 * to its parent window, or to the whole application when it has no parent. Once the box shows, Run
 * brings it to the front with the focus on its default button. AskYesNo keeps a pointer to the box
 * it shows, so that CloseOpenQuestion can answer it No from outside.
 */
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "ui/popup_window.h"

namespace ui {
namespace {

// Information, and any value not listed, falls through to the information icon.
QMessageBox::Icon BoxIcon(sys::PromptIcon icon) {
  switch (icon) {
    case sys::PromptIcon::Warning:
      return QMessageBox::Warning;
    case sys::PromptIcon::Error:
      return QMessageBox::Critical;
    case sys::PromptIcon::Question:
      return QMessageBox::Question;
    case sys::PromptIcon::Information:
      break;
  }
  return QMessageBox::Information;
}

}  // namespace

QWidget* QtPrompter::Parent() const { return WorkingWindow(owner_.data()); }

int QtPrompter::Run(QMessageBox& box) {
  // Window-modal blocks only the parent window; without a parent, the whole application is
  // blocked.
  box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  // Once shown: in front, with the focus on the default button, so that
  // Enter and Escape answer it at once.
  QTimer::singleShot(0, &box, [&box] {
    box.raise();
    box.activateWindow();
    if (QPushButton* button = box.defaultButton()) button->setFocus(Qt::ActiveWindowFocusReason);
  });
  return box.exec();
}

void QtPrompter::ShowMessage(const std::string& text, const std::string& caption,
                             sys::PromptIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, Parent());
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  Run(box);
}

bool QtPrompter::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, Parent());
  box.setObjectName("Question");
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  // Questions can nest, because exec runs its own event loop; the outer box is restored
  // afterwards, so CloseOpenQuestion reaches the box that is showing now.
  const QPointer<QMessageBox> outer = question_;
  question_ = &box;
  const int answer = Run(box);
  question_ = outer;
  return answer == QMessageBox::Yes;
}

void QtPrompter::CloseOpenQuestion() {
  // The QPointer turns null when its box is destroyed, so a question that has already been
  // answered is not touched.
  if (question_) question_->done(QMessageBox::No);
}

}  // namespace ui
