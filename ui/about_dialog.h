// The about box: the product title and version under the banner, and OK;
// Enter or Escape close it too.
#pragma once

#include <QDialog>

namespace ui {

class CQuellmarAboutDlg : public QDialog {
 public:
  explicit CQuellmarAboutDlg(QWidget* parent = nullptr);
};

}  // namespace ui
