// pellitrane-gui-screenshots STORE.nsf OUTDIR: draws each window of the
// program with the given store in it and saves it as a PNG picture, for
// the documentation. Message boxes are answered silently.
#include <cstdio>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include "ui/about_dialog.h"
#include "ui/advance_setting_dlg.h"
#include "ui/quiet_services.h"
#include "ui/save_filter_dlg.h"
#include "ui/user_input.h"

namespace {

// Pumps the event loop until `done` holds, for at most 3000 rounds of up to 10 ms of events and a
// 2 ms sleep each. A condition that never comes true therefore ends the wait after some 6 to 36
// seconds instead of hanging. The final processEvents flushes what the last round queued.
void Settle(const std::function<bool()>& done) {
  for (int i = 0; i < 3000 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  QCoreApplication::processEvents();
}

// Takes the picture while the widget is shown and hides it right after, so each window is pictured
// alone. Returns false, with a line on stderr, only when the PNG cannot be written.
bool Save(QWidget& widget, const std::string& path) {
  widget.show();
  widget.raise();
  widget.activateWindow();
  // With a condition that is true at once the loop never runs, so only the final processEvents
  // pass is made, enough for the window to lay itself out and paint.
  Settle([] { return true; });
  // Under a window manager the picture takes the window with its frame
  // from the screen; elsewhere the window draws itself.
  QPixmap picture;
  if (QGuiApplication::platformName() == "xcb") {
    // The pause gives the window manager time to map and frame the window before the screen is
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Settle([] { return true; });
    // Window id 0 reads the screen itself at the frame's rectangle, so whatever lies over the
    // window at that moment is in the picture too.
    picture = widget.screen()->grabWindow(0, widget.frameGeometry().x(), widget.frameGeometry().y(),
                                          widget.frameGeometry().width(),
                                          widget.frameGeometry().height());
  } else {
    picture = widget.grab();
  }
  widget.hide();
  if (picture.save(QString::fromStdString(path))) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The application is built before the argument check, and QApplication may take the Qt options
  // it knows out of argc and argv first.
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: pellitrane-gui-screenshots STORE.nsf OUTDIR\n");
    return 2;
  }
  // The slash lets each picture's name be appended directly: OUTDIR "shots" gives
  // "shots/main-window.png".
  const std::string store = argv[1], out = std::string(argv[2]) + "/";
  // The windows' remembered sizes stay out of the pictures, and the
  // pictures out of the user's settings.
  const QString settings_folder = QString::fromStdString(
      (std::filesystem::temp_directory_path() / "pellitrane-screenshots-settings").string());
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_folder);
  // Clearing removes whatever an earlier run left in that temporary settings file.
  QSettings().clear();
  app::CLotusNotesApp& settings = app::TheApp();
  settings.LogFolder = std::filesystem::temp_directory_path().string();

  ui::QuietServices quiet(settings);
  ui::WindowServices& services = quiet.Services;
  engine::JobRunner& jobs = quiet.Jobs();
  services.SampleCsv = "/usr/share/pellitrane/sample.csv";

  bool ok = true;
  ui::UserInput main_window(settings, services);
  main_window.Rules().AddNamedFiles({store});
  // Waits until adding the store has ended and the list holds exactly that one row.
  Settle([&] { return settings.TaskRunning == 0 && main_window.Rules().Files().Count() == 1; });
  // Row 0 becomes both the selection and the mark, which is the row Preview opens.
  main_window.Rules().Files().Select({0}, 0);
  ok &= Save(main_window, out + "main-window.png");

  {
    // Each dialog in this block is destroyed at its end, once its picture is saved.
    ui::savefilterDlg options(settings, services);
    ok &= Save(options, out + "export-options.png");
    ui::Advancesettingdlg advanced(settings, services);
    ok &= Save(advanced, out + "advanced-settings.png");
    ui::CQuellmarAboutDlg about;
    ok &= Save(about, out + "about-box.png");
  }

  main_window.Rules().Preview();
  ui::CLotusNotesDlg* preview = main_window.PreviewWindow();
  Settle([&] { return !jobs.IsRunning() && !preview->Rules().BarAndStopVisible(); });
  engine::CXHtmlTree& tree = preview->Rules().Tree();
  // Clicks the label of the root's child named "Inbox", then waits again for the job that click
  // starts.
  tree.ClickLabel(tree.FindChild(tree.GetRootItem(), "Inbox"));
  Settle([&] { return !jobs.IsRunning() && !preview->Rules().BarAndStopVisible(); });
  ok &= Save(*preview, out + "preview-window.png");

  settings.DestinationFolder = std::filesystem::temp_directory_path().string() + "/";
  const std::string destination = settings.DestinationFolder + "pellitrane-screenshots-run/";
  // The run folder is emptied before the export and removed afterwards, so no output is left
  // behind.
  std::filesystem::remove_all(destination);
  std::filesystem::create_directories(destination);
  main_window.Rules().RunFileList = {{store, "", 1, destination}};
  main_window.StartExportAll();
  ui::MigrationDlg* progress = main_window.ProgressWindow();
  // Exit is enabled once the run has ended, so the picture shows the finished progress window.
  Settle([&] { return progress->Rules().ExitEnabled(); });
  ok &= Save(*progress, out + "progress-window.png");
  std::filesystem::remove_all(destination);
  // Exit status 0 only when every picture was written.
  return ok ? 0 : 1;
}
