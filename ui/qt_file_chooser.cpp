/*
 * Runs Qt's file and folder dialogs for the FileChooser calls, each parented on the window in use
 * and opening in a folder kept under one remembered key. After a choice, the folder of the chosen
 * file, or the chosen folder itself, is written back under that key, so the next dialog of any of
 * the three kinds starts there. A cancelled dialog returns nothing and leaves the remembered
 * folder as it was.
 */
#include "ui/qt_file_chooser.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/popup_window.h"
#include "ui/window_memory.h"

namespace ui {
namespace {

// Each file dialog opens where the last one was left.
const QString kLastFolderKey = QStringLiteral("dialogs/lastFolder");

// A file path is cut to its folder; a folder path is stored as given.
void RememberFolderOf(const QString& path, bool is_folder) {
  RememberText(kLastFolderKey, is_folder ? path : QFileInfo(path).absolutePath());
}

}  // namespace

std::vector<std::string> QtFileChooser::OpenFiles(const std::string& caption,
                                                  const std::string& filter) {
  QFileDialog dialog(WorkingWindow(owner_.data()), QString::fromStdString(caption),
                     RememberedText(kLastFolderKey));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // Several filters are given as "A (*.a);;B (*.b)".
  dialog.setNameFilters(QString::fromStdString(filter).split(";;"));
  std::vector<std::string> chosen;
  // Cancel yields an empty list and remembers nothing.
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
  // With several files chosen, only the folder of the first one is remembered.
  if (!chosen.empty()) RememberFolderOf(dialog.selectedFiles().front(), false);
  return chosen;
}

std::optional<std::string> QtFileChooser::OpenFile(const std::string& caption,
                                                   const std::string& filter) {
  QString file =
      QFileDialog::getOpenFileName(WorkingWindow(owner_.data()), QString::fromStdString(caption),
                                   RememberedText(kLastFolderKey), QString::fromStdString(filter));
  // An empty name means the dialog was cancelled: nullopt is returned and the remembered folder
  // stays.
  if (file.isEmpty()) return std::nullopt;
  RememberFolderOf(file, false);
  return file.toStdString();
}

std::optional<std::string> QtFileChooser::ChooseFolder(const std::string& caption) {
  // Qt's own dialog, which has the edit box for typing a path.
  QString folder = QFileDialog::getExistingDirectory(
      WorkingWindow(owner_.data()), QString::fromStdString(caption), RememberedText(kLastFolderKey),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (folder.isEmpty()) return std::nullopt;
  RememberFolderOf(folder, true);
  return folder.toStdString();
}

}  // namespace ui
