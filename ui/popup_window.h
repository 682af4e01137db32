// The pop-up windows (main, preview, progress): no title bar, the banner
// across the top, the product title as caption, dragged by pressing
// anywhere that is not a control, sized in dialog units of the font.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/window_services.h"

namespace ui {

class PopupWindow : public QDialog {
 public:
  explicit PopupWindow(QWidget* parent = nullptr);

  // The layout under the banner.
  QVBoxLayout* Body() const { return body_; }

 protected:
  // The Escape key (and a close asked for by the desktop).
  virtual void OnEscape() = 0;

  void reject() override { OnEscape(); }
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QVBoxLayout* body_;
  bool dragging_ = false;
  QPoint drag_offset_;
};

// A size of `width` × `height` dialog units in `widget`'s font.
QSize DialogUnits(const QWidget* widget, int width, int height);

// A button with a picture and a tooltip, named for tests; only the default
// button of a window answers Enter.
QPushButton* PictureButton(QWidget* parent, const char* text, const char* tooltip,
                           const char* picture, const char* object_name, int id);

// The Help button of the preview and progress windows, with its menu: the
// manual, the homepage and the About box.
QPushButton* HelpButton(QWidget* parent, const WindowServices& services);

}  // namespace ui
