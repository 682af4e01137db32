// The desktop for the Qt windows: addresses open with the desktop's
// handler, the about box is modal, Quit ends the event loop.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/desktop.h"

namespace ui {

class QtDesktop : public Desktop {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void OpenAddress(const std::string& address) override;
  void ShowAbout() override;
  void Quit(int status) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace ui
