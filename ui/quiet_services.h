// The services of windows driven without a person (screenshots,
// benchmarks): a desktop that opens nothing, a silent prompter and a file
// chooser that is always cancelled, so no message box or dialog shows, with
// the real window thread, task thread and job runner.
#pragma once

#include <string>

#include "app/lotus_notes_app.h"
#include "sys/file_chooser.h"
#include "sys/prompter.h"
#include "ui/desktop.h"
#include "ui/qt_window_thread.h"
#include "ui/task_thread.h"
#include "ui/window_services.h"

namespace ui {

class QuietDesktop : public Desktop {
 public:
  void OpenAddress(const std::string&) override {}
  void ShowAbout() override {}
  void Quit(int) override {}
};

// Owns what Services points to; made on the window thread.
class QuietServices {
 public:
  explicit QuietServices(app::CLotusNotesApp& settings) : jobs_(settings) {
    Services.Prompter = &prompter_;
    Services.Chooser = &chooser_;
    Services.Desk = &desktop_;
    Services.Thread = &window_thread_;
    Services.Tasks = &tasks_;
    Services.Jobs = &jobs_;
  }
  QuietServices(const QuietServices&) = delete;
  QuietServices& operator=(const QuietServices&) = delete;

  engine::JobRunner& Jobs() { return jobs_; }

 private:
  sys::SilentPrompter prompter_;
  sys::NoFileChooser chooser_;
  QuietDesktop desktop_;
  QtWindowThread window_thread_;
  TaskThread tasks_;
  engine::JobRunner jobs_;

 public:
  WindowServices Services;
};

}  // namespace ui
