// bench-gui: times what the windows do with a store, on the offscreen
// platform, and prints the seconds.
//   bench-gui export STORE DEST    Export of all files from the main window,
//                                  until the progress window's Exit is enabled
//   bench-gui preview STORE FOLDER Preview (scan and tree), then a click on
//                                  FOLDER's label until its rows are listed
// Message boxes are answered silently. The window thread runs an event
// loop as the program does, sleeping while it has nothing to do, so it
// takes the processor from the worker only for real work; the seconds
// include showing every progress message and event row, and the export
// tells how often the event list was painted during the run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListView>
#include <QTimer>
#include <QTreeWidget>

#include "ui/quiet_services.h"
#include "ui/user_input.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until `done` holds (at most 10 minutes), looking
// every few milliseconds.
bool Settle(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::minutes(10);
  bool held = done();
  if (!held) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      held = done();
      if (held || Clock::now() > deadline) loop.quit();
    });
    look.start(5);
    loop.exec();
  }
  QCoreApplication::processEvents();
  return held;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode != "export" && mode != "preview") {
    std::fprintf(stderr, "usage: bench-gui export STORE DEST | bench-gui preview STORE FOLDER\n");
    return 2;
  }
  const std::string store = argv[2], third = argv[3];
  app::CLotusNotesApp& settings = app::TheApp();
  settings.LogFolder = std::filesystem::temp_directory_path().string();

  ui::QuietServices quiet(settings);
  ui::WindowServices& services = quiet.Services;
  engine::JobRunner& jobs = quiet.Jobs();

  ui::UserInput main_window(settings, services);
  main_window.show();
  main_window.Rules().AddNamedFiles({store});
  Settle([&] { return settings.TaskRunning == 0 && main_window.Rules().Files().Count() == 1; });

  if (mode == "export") {
    std::string destination = third;
    if (destination.back() != '/') destination += '/';
    settings.DestinationFolder = destination;
    main_window.Rules().RunFileList = {{store, "", 1, destination}};
    const auto start = Clock::now();
    main_window.StartExportAll();
    ui::MigrationDlg* progress = main_window.ProgressWindow();
    if (!progress) return 1;
    PaintCounter paints;
    auto* events = progress->findChild<QListView*>("Events");
    if (events) events->viewport()->installEventFilter(&paints);
    if (!Settle([&] { return progress->Rules().ExitEnabled(); })) return 1;
    const double seconds = Since(start);
    if (events) events->viewport()->removeEventFilter(&paints);
    std::printf("export %.3f s, %zu event rows, event list painted %d times\n", seconds,
                progress->Rules().Events().size(), paints.Count);
    return 0;
  }

  main_window.Rules().Files().Select({0}, 0);
  const auto scan_start = Clock::now();
  main_window.Rules().Preview();
  ui::CLotusNotesDlg* preview = main_window.PreviewWindow();
  if (!preview ||
      !Settle([&] { return !jobs.IsRunning() && !preview->Rules().BarAndStopVisible(); }))
    return 1;
  engine::CXHtmlTree& tree = preview->Rules().Tree();
  std::printf("preview of %zu folders %.3f s\n", tree.GetCount(), Since(scan_start));
  const engine::FolderTree::Node folder = tree.FindChild(tree.GetRootItem(), third);
  if (folder == 0) {
    std::fprintf(stderr, "no folder %s\n", third.c_str());
    return 1;
  }
  const auto list_start = Clock::now();
  tree.ClickLabel(folder);
  if (!Settle([&] { return !jobs.IsRunning() && !preview->Rules().BarAndStopVisible(); })) return 1;
  std::printf("listing %.3f s\n", Since(list_start));
  return 0;
}
