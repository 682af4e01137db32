// What the window tests share: a fresh application object with its run log
// in a scratch folder, scripted message boxes and dialogs, and a desktop
// that records instead of acting.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/lotus_notes_app.h"
#include "tests/support/log_text.h"
#include "tests/support/recorders.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/temp_dir.h"
#include "ui/desktop.h"
#include "ui/task_thread.h"
#include "ui/window_services.h"
#include "ui/window_thread.h"

namespace testing_support {

// Scripted answers; the first question runs `during` before it is
// answered, as the events that a question box lets through while it is
// open (a job's end, for one).
class InterruptedPrompter : public ScriptedPrompter {
 public:
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    if (during) std::exchange(during, nullptr)();
    return ScriptedPrompter::AskYesNo(text, caption);
  }
  std::function<void()> during;
};

class RecordingDesktop : public ui::Desktop {
 public:
  void OpenAddress(const std::string& address) override { opened.push_back(address); }
  void ShowAbout() override { ++about_boxes; }
  void Quit(int status) override { quits.push_back(status); }
  std::vector<std::string> opened;
  int about_boxes = 0;
  std::vector<int> quits;
};

// One window's world: settings, log folder, seams.
struct WindowWorld {
  WindowWorld() {
    app.LogFolder = scratch.Path();
    services.Prompter = &prompter;
    services.Chooser = &chooser;
    services.Desk = &desktop;
    services.Thread = &thread;
    services.Tasks = &tasks;
    services.Help = {"file:///guide.md", "file:///readme.md"};
    services.SampleCsv = "/opt/pellitrane/sample.csv";
  }

  // The run log so far, with times and the scratch folder masked.
  std::string LogText() {
    app.LogFile.Close();
    return MaskedLogText(app.LogFilePath, scratch.Path());
  }

  ScratchDir scratch;
  app::CLotusNotesApp app;
  ScriptedPrompter prompter;
  ScriptedFileChooser chooser;
  RecordingDesktop desktop;
  ui::InPlaceWindowThread thread;
  ui::InPlaceTasks tasks;
  ui::WindowServices services;
};

}  // namespace testing_support
