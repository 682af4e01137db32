// The program's own windows (main, preview, progress): decorated top-level
// windows of the desktop (moved by their title bar, resized, minimised and
// maximised), the banner across the top, the product title as caption,
// sized in dialog units of the font until the user gives them a size,
// which they keep between starts.
#pragma once

#include <initializer_list>

#include <QDialog>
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
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVBoxLayout* body_;
  bool geometry_restored_ = false;
};

// A size of `width` × `height` dialog units in `widget`'s font.
QSize DialogUnits(const QWidget* widget, int width, int height);

// A button with a picture and a tooltip, named for tests; only the default
// button of a window answers Enter.
QPushButton* PictureButton(QWidget* parent, const char* text, const char* tooltip,
                           const char* picture, const char* object_name, int id);

// The window a new dialog or message box belongs to: the one the user is
// working in (the main window hides while the preview and progress windows
// show), else `owner`.
QWidget* WorkingWindow(QWidget* owner);

// Tab goes through `widgets` in this order (Shift+Tab back).
void ChainTabOrder(std::initializer_list<QWidget*> widgets);

// Each label of `dialog` that names a field looks as usable as its field.
void MatchLabelsToFields(QWidget& dialog);

// The Help button of the preview and progress windows, with its menu: the
// manual, the homepage and the About box.
QPushButton* HelpButton(QWidget* parent, const WindowServices& services);

}  // namespace ui
