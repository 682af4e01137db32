// The command line's stand-ins for the windows: a progress line redrawn on
// the terminal, events printed as lines, and message boxes printed.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

#include "sys/event_sink.h"
#include "sys/message_target.h"
#include "sys/prompter.h"

namespace cli {

// True when standard output is a terminal (progress lines are redrawn).
bool StdoutIsTerminal();

class TerminalProgress : public sys::MessageTarget, public sys::EventSink, public sys::Prompter {
 public:
  // Progress and events go to `out`, warning and error rows to `problems`.
  // `quiet` keeps only the summary and the problems: no progress line and
  // no other event lines.
  TerminalProgress(std::ostream& out, std::ostream& problems, bool redraw, bool quiet);

  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void AddEvent(const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override;
  // The command line never waits for an answer: Yes.
  bool AskYesNo(const std::string& text, const std::string& caption) override;

  // Clears the progress line so that later output starts on a clean line.
  void Finish();

 private:
  void Redraw();
  void ClearLine();

  std::ostream& out_;
  std::ostream& problems_;
  bool redraw_;
  bool quiet_;
  std::mutex mutex_;
  bool line_shown_ = false;
  std::string shown_message_;  // the last message shown, not repeated as an event
  std::uintptr_t folder_pos_ = 0, folder_range_ = 0;
  std::uintptr_t item_pos_ = 0, item_range_ = 0;
};

// Turns Ctrl-C (and SIGTERM, SIGHUP) into a Stop request while it lives:
// the current document finishes and the run writes its closing lines. A
// second signal ends the process at once, after `before_exit` (which
// removes the private temp folder). Create it before any other thread, so
// that every thread inherits the blocked signals and only its own watcher
// thread takes them.
class StopOnInterrupt {
 public:
  // `request_stop` is called on the watcher thread at the first signal.
  StopOnInterrupt(std::function<void()> request_stop, std::function<void()> before_exit);
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

  // 128 + the signal that stopped the run (130 for Ctrl-C, 143 for
  // SIGTERM), or 0 when none came.
  int ExitStatus() const;

 private:
  void Watch();

  std::function<void()> request_stop_;
  std::function<void()> before_exit_;
  std::atomic<int> first_signal_{0};
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace cli
