#include "cli/terminal.h"

#include <unistd.h>

#include <csignal>
#include <ostream>

namespace cli {
namespace {

// A log text as one terminal line: its line breaks and tabs become one
// blank between the pieces, none at the ends.
std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

// Warning and error rows go to standard error, also without progress.
// A document's own name ("Processing email: ...") is never one, whatever
// it says.
bool IsProblem(const std::string& line) {
  if (line.rfind("ERROR", 0) == 0 || line.rfind("WARNING", 0) == 0) return true;
  return line.rfind("Processing email: ", 0) != 0 && line.find("ERROR") != std::string::npos;
}

}  // namespace

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

TerminalProgress::TerminalProgress(std::ostream& out, std::ostream& problems, bool redraw,
                                   bool quiet)
    : out_(out), problems_(problems), redraw_(redraw), quiet_(quiet) {}

void TerminalProgress::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (message) {
    case sys::WM_PROGRESS_FOLDER_SETRANGE:
      folder_range_ = static_cast<std::uintptr_t>(lParam);
      break;
    case sys::WM_PROGRESS_FOLDER_SETPOS:
      folder_pos_ = wParam;
      break;
    case sys::WM_PROGRESS_ITEM_SETRANGE:
      item_range_ = static_cast<std::uintptr_t>(lParam);
      item_pos_ = 0;
      break;
    case sys::WM_PROGRESS_ITEM_SETPOS:
      item_pos_ = wParam;
      break;
    default:
      return;
  }
  Redraw();
}

void TerminalProgress::AddEvent(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = OneLine(text);
  // The closing message comes both as a message and as an event: once.
  if (line.empty() || line == shown_message_) return;
  if (IsProblem(line)) {
    ClearLine();
    out_.flush();
    problems_ << line << "\n";
    problems_.flush();
    Redraw();
    return;
  }
  if (quiet_) return;
  ClearLine();
  out_ << line << "\n";
  Redraw();
}

void TerminalProgress::ShowMessage(const std::string& text, const std::string&,
                                   sys::PromptIcon) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLine();
  shown_message_ = OneLine(text);
  out_ << shown_message_ << "\n";
  out_.flush();
}

bool TerminalProgress::AskYesNo(const std::string&, const std::string&) { return true; }

void TerminalProgress::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLine();
  out_.flush();
}

void TerminalProgress::Redraw() {
  if (quiet_ || !redraw_) return;
  out_ << "\r\033[K" << "Folder " << folder_pos_ << "/" << folder_range_ << "  Item "
       << item_pos_ << "/" << item_range_;
  out_.flush();
  line_shown_ = true;
}

void TerminalProgress::ClearLine() {
  if (!line_shown_) return;
  out_ << "\r\033[K";
  line_shown_ = false;
}

namespace {

// The signals that stop a run, and the one the watcher is woken with when
// the run has ended.
constexpr int kWakeSignal = SIGUSR1;

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, kWakeSignal);
  return set;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(std::function<void()> request_stop,
                                 std::function<void()> before_exit)
    : request_stop_(std::move(request_stop)), before_exit_(std::move(before_exit)) {
  sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

StopOnInterrupt::~StopOnInterrupt() {
  done_ = true;
  pthread_kill(watcher_.native_handle(), kWakeSignal);
  watcher_.join();
  sigset_t set = WatchedSignals();
  // A stop signal that came after the run ended is dropped with the watcher.
  timespec none{0, 0};
  while (sigtimedwait(&set, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int StopOnInterrupt::ExitStatus() const {
  const int signal = first_signal_;
  return signal == 0 ? 0 : 128 + signal;
}

void StopOnInterrupt::Watch() {
  sigset_t set = WatchedSignals();
  while (!done_) {
    const int signal = sigwaitinfo(&set, nullptr);
    if (signal < 0 || signal == kWakeSignal) continue;
    if (first_signal_ != 0) {
      // A second signal ends the process now; what a handler can still do
      // is to leave no private files behind.
      if (before_exit_) before_exit_();
      _exit(128 + signal);
    }
    first_signal_ = signal;
    request_stop_();
    static const char kNote[] = "\nStopping after the current document...\n";
    ssize_t ignored = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)ignored;
  }
}

}  // namespace cli
