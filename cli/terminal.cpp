#include "cli/terminal.h"

#include <unistd.h>

#include <csignal>
#include <ostream>

namespace cli {
namespace {

// Strips the line breaks that log texts carry, for one terminal line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text)
    if (c != '\r' && c != '\n') line += c == '\t' ? ' ' : c;
  return line;
}

}  // namespace

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

TerminalProgress::TerminalProgress(std::ostream& out, bool redraw, bool quiet)
    : out_(out), redraw_(redraw), quiet_(quiet) {}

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
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = OneLine(text);
  if (line.empty()) return;
  ClearLine();
  out_ << line << "\n";
  Redraw();
}

void TerminalProgress::ShowMessage(const std::string& text, const std::string&,
                                   sys::PromptIcon) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLine();
  out_ << OneLine(text) << "\n";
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

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(std::function<void()> request_stop)
    : request_stop_(std::move(request_stop)) {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

StopOnInterrupt::~StopOnInterrupt() {
  done_ = true;
  watcher_.join();
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void StopOnInterrupt::Watch() {
  sigset_t set = StopSignals();
  const timespec poll{0, 100 * 1000 * 1000};
  int interrupts = 0;
  while (!done_) {
    if (sigtimedwait(&set, nullptr, &poll) < 0) continue;
    if (++interrupts > 1) _exit(130);
    request_stop_();
    static const char kNote[] = "\nStopping after the current document...\n";
    ssize_t ignored = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)ignored;
  }
}

}  // namespace cli
