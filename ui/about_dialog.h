// The about box: the product title under the banner and OK; Enter and
// Escape do nothing in it, only OK closes it.
#pragma once

#include <QDialog>

namespace ui {

class CQuellmarAboutDlg : public QDialog {
 public:
  explicit CQuellmarAboutDlg(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}
};

}  // namespace ui
