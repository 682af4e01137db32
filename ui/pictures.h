// The pictures of the windows, drawn for this project as SVG in the
// program's resources: button pictures, the file and folder marks, the
// application icon and the banner across the top of each pop-up window.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace ui {

// The picture `name` (add, search, remove, remove-all, preview, export,
// close, stop, help, back, exit, ok, cancel, file, folder, attachment,
// pellitrane).
QIcon Picture(const char* name);
QPixmap PicturePixmap(const char* name, QSize size);

// The banner: the drawn picture stretched across the widget with the
// product title on it. It takes no mouse presses, so they reach the window
// and drag it.
class Banner : public QWidget {
 public:
  explicit Banner(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
