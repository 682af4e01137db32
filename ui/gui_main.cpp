// pellitrane-gui [NSF...]: the windows. One instance at a time; files named
// on the command line are added to the list as "Add NSF File(s)" adds them.
#include <QApplication>

#include <iostream>
#include <string_view>

#include "app/lotus_notes_app.h"
#include "app/version_text.h"
#include "engine/job_runner.h"
#include "sys/instance_lock.h"
#include "sys/local_time_zone.h"
#include "ui/qt_desktop.h"
#include "ui/qt_file_chooser.h"
#include "ui/qt_prompter.h"
#include "ui/qt_window_thread.h"
#include "ui/user_input.h"

int main(int argc, char** argv) {
  // --version and --help answer on the terminal, without a display.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << app::VersionText("pellitrane-gui") << "\n";
    return 0;
  }
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << "Usage: pellitrane-gui [NSF...]\n"
              << "Opens the windows of " << app::kProductTitle
              << " with the named databases in the list.\n"
                 "Qt's own options (-platform NAME, -style NAME) apply.\n\n"
              << app::BugReportLine() << "\n";
    return 0;
  }
  sys::ReadLocalTimeZoneOnce();
  QApplication application(argc, argv);
  application.setApplicationName("pellitrane-gui");
  // Where the windows remember their sizes, the destination and the options.
  application.setOrganizationName("Pellitrane");
  application.setApplicationDisplayName(QString::fromUtf8(app::kProductTitle));
  application.setDesktopFileName("pellitrane-gui");
  // The windows end the program through their own commands, never because
  // the main window is hidden while the preview or progress window shows.
  application.setQuitOnLastWindowClosed(false);

  ui::QtPrompter prompter;
  sys::InstanceLock lock;
  if (!lock.Acquired()) {
    prompter.ShowMessage(app::kAnotherInstanceMessage, app::kProductTitle,
                         sys::PromptIcon::Information);
    return 0;
  }

  ui::QtFileChooser chooser;
  ui::QtDesktop desktop;
  ui::QtWindowThread window_thread;
  ui::TaskThread tasks;
  engine::JobRunner jobs(app::TheApp());
  const std::string program_folder = ui::ProgramFolder();
  ui::WindowServices services;
  services.Prompter = &prompter;
  services.Chooser = &chooser;
  services.Desk = &desktop;
  services.Thread = &window_thread;
  services.Tasks = &tasks;
  services.Jobs = &jobs;
  services.Help = ui::DefaultHelpAddresses(program_folder);
  services.SampleCsv = ui::SampleCsvPath(program_folder);
  services.CloseQuestion = [&prompter] { prompter.CloseOpenQuestion(); };

  ui::UserInput window(app::TheApp(), services);
  prompter.SetOwner(&window);
  chooser.SetOwner(&window);
  desktop.SetOwner(&window);
  window.show();

  std::vector<std::string> named;
  for (const QString& argument : application.arguments().mid(1))
    named.push_back(argument.toStdString());
  window.AddFilesFromCommandLine(named);
  return application.exec();
}
