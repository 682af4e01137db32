// WindowThread for the Qt windows: a call from a worker is queued onto the
// thread of the object that was created with the windows, and the worker
// blocks until it has run, or is queued without waiting.
#pragma once

#include <QObject>

#include "ui/window_thread.h"

namespace ui {

class QtWindowThread : public QObject, public WindowThread {
  Q_OBJECT
 public:
  // Create on the window thread.
  explicit QtWindowThread(QObject* parent = nullptr) : QObject(parent) {}
  void Call(std::function<void()> call) override;
  void Post(std::function<void()> call) override;
  void PostLater(std::chrono::milliseconds delay, std::function<void()> call) override;
};

}  // namespace ui
