// The command line's stand-ins for the windows: a progress line redrawn on
// the terminal, warnings and errors printed as lines, and message boxes
// printed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/progress_line.h"
#include "engine/problem_watcher.h"

#include "sys/event_sink.h"
#include "sys/message_target.h"
#include "sys/prompter.h"

namespace cli {

// True when standard error is a terminal (the progress line is redrawn).
bool StderrIsTerminal();
// The terminal's width in columns (of standard error), else $COLUMNS,
// else 80.
std::size_t TerminalWidth();

enum class Verbosity { Quiet, Normal, Verbose };

// The command line's progress window. Progress goes to `progress` (standard
// error): on a terminal one line redrawn in place, else a plain line per
// database and per folder. Each warning and error counted goes to
// `progress` as one line naming its database, folder and document, also
// when quiet, with the progress line cleared first and drawn again after.
// The closing message goes to `out`; the other events too with Verbose.
class TerminalProgress : public sys::MessageTarget,
                         public sys::EventSink,
                         public sys::Prompter,
                         public engine::ProblemWatcher {
 public:
  struct Options {
    bool Redraw = false;     // `progress` is a terminal
    std::size_t Width = 80;  // its width
    Verbosity Level = Verbosity::Normal;
    // The file names of the run's databases, in list order.
    std::vector<std::string> Databases;
    // The documents the run has handled so far, for the rate.
    std::function<std::uint64_t()> DocumentsDone;
  };
  TerminalProgress(std::ostream& out, std::ostream& progress, Options options);

  // The problems report that the next step of a document names.
  void SetProblemsReport(std::string path);

  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void AddEvent(const std::string& text) override;
  void ProblemCounted(const engine::CountedProblem& problem) override;
  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override;
  // The command line never waits for an answer: Yes.
  bool AskYesNo(const std::string& text, const std::string& caption) override;

  // Clears the progress line so that later output starts on a clean line.
  void Finish();

 private:
  void Redraw();
  void ClearLine();
  // A plain line of progress, when the progress line is not redrawn.
  void PlainLine(const std::string& line);

  std::ostream& out_;
  std::ostream& progress_;
  Options options_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_drawn_{};
  std::mutex mutex_;
  bool line_shown_ = false;
  std::string shown_message_;  // the last message shown, not repeated as an event
  std::string problems_report_;
  ProgressState state_;
  std::string folder_told_;  // the database and folder of the last plain folder line
  bool database_told_ = false;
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
