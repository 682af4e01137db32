#include "ui/qt_prompter.h"

#include <QMessageBox>

namespace ui {
namespace {

QMessageBox::Icon BoxIcon(sys::PromptIcon icon) {
  switch (icon) {
    case sys::PromptIcon::Warning: return QMessageBox::Warning;
    case sys::PromptIcon::Error: return QMessageBox::Critical;
    case sys::PromptIcon::Question: return QMessageBox::Question;
    case sys::PromptIcon::Information: break;
  }
  return QMessageBox::Information;
}

}  // namespace

void QtPrompter::ShowMessage(const std::string& text, const std::string& caption,
                             sys::PromptIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner_.data());
  box.exec();
}

bool QtPrompter::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                  owner_.data());
  return box.exec() == QMessageBox::Yes;
}

}  // namespace ui
