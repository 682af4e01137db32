/*
 * Carries out the Desktop calls with Qt: an address goes to the desktop's URL handler, the about
 * box runs modally over the working window, and Quit ends the event loop.
 */
#include "ui/qt_desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "ui/about_dialog.h"
#include "ui/popup_window.h"

namespace ui {

void QtDesktop::OpenAddress(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void QtDesktop::ShowAbout() {
  CQuellmarAboutDlg about(WorkingWindow(owner_.data()));
  about.exec();
}

void QtDesktop::Quit(int status) { QCoreApplication::exit(status); }

}  // namespace ui
