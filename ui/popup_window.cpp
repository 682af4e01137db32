/*
 * Builds the shared frame of the program's windows and the helpers their constructors use:
 * dialog-unit sizes, picture buttons, tab order, label states and the Help menu. PopupWindow sends
 * Escape, reject and the title bar's close to the subclass's OnEscape. It restores its remembered
 * geometry once, on the first show, and saves it on every hide.
 */
#include "ui/popup_window.h"

#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>

#include "app/lotus_notes_app.h"
#include "ui/pictures.h"
#include "ui/window_memory.h"

namespace ui {

QSize DialogUnits(const QWidget* widget, int width, int height) {
  const QFontMetrics metrics = widget->fontMetrics();
  // A horizontal unit is a quarter of the average character width and a vertical one is an eighth
  // of the line height. With an average width of 8 and a height of 16, 500 × 330 units give 1000 ×
  // 660 pixels.
  return QSize(width * metrics.averageCharWidth() / 4, height * metrics.height() / 8);
}

QPushButton* PictureButton(QWidget* parent, const char* text, const char* tooltip,
                           const char* picture, const char* object_name, int id) {
  auto* button = new QPushButton(Picture(picture), QString::fromUtf8(text), parent);
  button->setToolTip(QString::fromUtf8(tooltip));
  button->setObjectName(object_name);
  // The id rides along as the controlId property; turning autoDefault off keeps a focused button
  // from taking Enter.
  button->setProperty("controlId", id);
  button->setAutoDefault(false);
  return button;
}

QWidget* WorkingWindow(QWidget* owner) {
  // Checked in this order: a modal dialog, then the focused window, then a visible owner.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (owner && owner->isVisible()) return owner;
  // A window of ours that shows while none has the focus.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->isWindow() && top->windowType() != Qt::Popup &&
        top->windowType() != Qt::ToolTip)
      return top;
  return owner;
}

void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* widget : widgets) {
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

void MatchLabelsToFields(QWidget& dialog) {
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (QWidget* field = label->buddy()) label->setEnabled(field->isEnabled());
}

QPushButton* HelpButton(QWidget* parent, const WindowServices& services) {
  auto* help = PictureButton(parent, "&Help", "Help (F1)", "help", "Help", 1030);
  auto* menu = new QMenu(help);
  Desktop* desk = services.Desk;
  // The addresses are copied into the lambdas, so the menu no longer needs `services` after this
  // call.
  const HelpAddresses addresses = services.Help;
  menu->addAction("Help", [desk, addresses] { desk->OpenAddress(addresses.Manual); });
  menu->addAction("Software Homepage",
                  [desk, addresses] { desk->OpenAddress(addresses.Homepage); });
  menu->addAction("About", [desk] { desk->ShowAbout(); });
  help->setMenu(menu);
  return help;
}

PopupWindow::PopupWindow(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setWindowTitle(QString::fromUtf8(app::kProductTitle));
  setWindowIcon(Picture("pellitrane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new Banner(this));
  body_ = new QVBoxLayout;
  body_->setContentsMargins(10, 8, 10, 10);
  outer->addLayout(body_, 1);
  // This is only the starting size; RestoreGeometry on the first show may replace it.
  resize(DialogUnits(this, 500, 330));
}

void PopupWindow::closeEvent(QCloseEvent* event) {
  // The window ends only through its own commands.
  event->ignore();
  OnEscape();
}

void PopupWindow::showEvent(QShowEvent* event) {
  // The object name, which names what is remembered, is set by the
  // window's own constructor, after this one.
  if (!std::exchange(geometry_restored_, true)) RestoreGeometry(*this);
  QDialog::showEvent(event);
}

void PopupWindow::hideEvent(QHideEvent* event) {
  SaveGeometry(*this);
  QDialog::hideEvent(event);
}

}  // namespace ui
