// What the tests of the Qt windows share: waiting for the event loop, and
// a main() that runs them on the offscreen platform with what the windows
// remember kept in a scratch folder.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <QApplication>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace testing_support {

// Handles events until `done` holds; false after 30 s.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The child of `window` named `name`; a failure when there is none.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

inline int RunQtTests(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // What the windows remember goes to a scratch folder, never the user's.
  ScratchDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(settings.Path()));
  QApplication application(argc, argv);
  application.setOrganizationName("PellitraneTest");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace testing_support
