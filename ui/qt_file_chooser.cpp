#include "ui/qt_file_chooser.h"

#include <QFileDialog>

namespace ui {

std::vector<std::string> QtFileChooser::OpenFiles(const std::string& caption,
                                                  const std::string& filter) {
  QFileDialog dialog(owner_.data(), QString::fromStdString(caption));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(QString::fromStdString(filter));
  dialog.setDefaultSuffix("nsf");
  std::vector<std::string> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
  return chosen;
}

std::optional<std::string> QtFileChooser::OpenFile(const std::string& caption,
                                                   const std::string& filter) {
  QString file = QFileDialog::getOpenFileName(owner_.data(), QString::fromStdString(caption),
                                              QString(), QString::fromStdString(filter));
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}

std::optional<std::string> QtFileChooser::ChooseFolder(const std::string& caption) {
  // Qt's own dialog, which has the edit box for typing a path.
  QString folder = QFileDialog::getExistingDirectory(
      owner_.data(), QString::fromStdString(caption), QString(),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

}  // namespace ui
