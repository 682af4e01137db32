// What every window of the program is given: the message boxes, the file
// dialogs, the desktop, the window thread and the worker of the window's
// own tasks. The program passes the Qt ones; tests pass scripted ones.
#pragma once

#include <ctime>
#include <functional>

#include "engine/job_runner.h"
#include "sys/file_chooser.h"
#include "sys/prompter.h"
#include "ui/desktop.h"
#include "ui/help_addresses.h"
#include "ui/server_destination_rules.h"
#include "ui/task_thread.h"
#include "ui/window_thread.h"

namespace ui {

struct WindowServices {
  sys::Prompter* Prompter = nullptr;
  sys::FileChooser* Chooser = nullptr;
  Desktop* Desk = nullptr;
  WindowThread* Thread = nullptr;
  TaskStarter* Tasks = nullptr;
  // The one runner of the process's jobs (scan, listing, conversion).
  engine::JobRunner* Jobs = nullptr;
  HelpAddresses Help;
  std::string SampleCsv;
  // Closes the open question box as No: the run it asks about has ended.
  std::function<void()> CloseQuestion;
  // The local time, read by the export options dialog.
  std::function<std::tm()> Now;
  // Try an IMAP or CalDAV/CardDAV account before a run sends to it; null
  // for the real servers.
  ServerDestinationRules::AccountCheck CheckMailServer;
  ServerDestinationRules::DavAccountCheck CheckDavServer;
};

}  // namespace ui
