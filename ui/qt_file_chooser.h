// The desktop's open-file and folder dialogs behind the FileChooser seam: each
// belongs to the window in use and opens in the folder last chosen in one.
#pragma once

#include <QPointer>
#include <QWidget>

#include "sys/file_chooser.h"

namespace ui {

class QtFileChooser : public sys::FileChooser {
 public:
  explicit QtFileChooser(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  std::vector<std::string> OpenFiles(const std::string& caption,
                                     const std::string& filter) override;
  std::optional<std::string> OpenFile(const std::string& caption,
                                      const std::string& filter) override;
  std::optional<std::string> ChooseFolder(const std::string& caption) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace ui
