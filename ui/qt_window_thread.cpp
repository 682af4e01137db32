#include "ui/qt_window_thread.h"

#include <QThread>

namespace ui {

void QtWindowThread::Call(std::function<void()> call) {
  if (QThread::currentThread() == thread()) return call();
  QMetaObject::invokeMethod(this, std::move(call), Qt::BlockingQueuedConnection);
}

void QtWindowThread::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

}  // namespace ui
