#include "ui/qt_window_thread.h"

#include <QThread>
#include <QTimer>

namespace ui {

void QtWindowThread::Call(std::function<void()> call) {
  if (QThread::currentThread() == thread()) return call();
  QMetaObject::invokeMethod(this, std::move(call), Qt::BlockingQueuedConnection);
}

void QtWindowThread::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void QtWindowThread::PostLater(std::chrono::milliseconds delay, std::function<void()> call) {
  // A timer belongs to the thread that starts it: the window thread starts
  // this one.
  Post([this, delay, call = std::move(call)]() mutable {
    QTimer::singleShot(delay, this, std::move(call));
  });
}

}  // namespace ui
