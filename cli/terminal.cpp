/*
 * Backs the command line's progress display and its Ctrl-C handling. TerminalProgress folds the
 * engine's progress messages into a ProgressState and, by Options.Redraw, either redraws one line
 * in place on progress_ or prints plain lines per database and folder; problem lines and messages
 * clear a drawn line first. The calls that print or change state take mutex_, so output from
 * several threads does not interleave. StopOnInterrupt blocks SIGINT, SIGTERM, SIGHUP and SIGUSR1
 * and takes them on its own watcher thread with sigwaitinfo.
 */
#include "cli/terminal.h"

#include "cli/problem_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ostream>

namespace cli {
namespace {

// How often the progress line is drawn again for documents alone.
constexpr std::chrono::milliseconds kRedrawEvery{100};

}  // namespace

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// A failed ioctl or zero columns, as when standard error is not a terminal, falls back to $COLUMNS
// if it parses to a positive number, then to 80.
std::size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long value = std::strtol(columns, nullptr, 10);
    if (value > 0) return static_cast<std::size_t>(value);
  }
  return 80;
}

TerminalProgress::TerminalProgress(std::ostream& out, std::ostream& progress, Options options)
    : out_(out),
      progress_(progress),
      options_(std::move(options)),
      start_(std::chrono::steady_clock::now()) {}

void TerminalProgress::SetProblemsReport(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  problems_report_ = std::move(path);
}

void TerminalProgress::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool documents_only = false;
  switch (message) {
    case sys::WM_PROGRESS_DATABASE_SETRANGE:
      state_.Databases = static_cast<std::uint64_t>(lParam);
      break;
    case sys::WM_PROGRESS_DATABASE_SETPOS:
      // A repeated position for the database already announced returns at once, without resetting
      // its folder and document counts or redrawing.
      if (database_told_ && state_.Database == wParam) return;
      state_.Database = wParam;
      state_.DatabaseName =
          wParam < options_.Databases.size() ? FileName(options_.Databases[wParam]) : "";
      state_.Folder.clear();
      state_.FolderPos = state_.Documents = state_.FolderDocuments = 0;
      database_told_ = true;
      PlainLine("Database " + std::to_string(wParam + 1) + " of " +
                std::to_string(state_.Databases) + ": " +
                (wParam < options_.Databases.size() ? options_.Databases[wParam] : ""));
      break;
    case sys::WM_PROGRESS_FOLDER_NAME:
      state_.Folder = TerminalSafe(reinterpret_cast<const char*>(lParam));
      state_.Documents = state_.FolderDocuments = 0;
      break;
    case sys::WM_PROGRESS_FOLDER_SETRANGE:
      state_.Folders = static_cast<std::uint64_t>(lParam);
      break;
    case sys::WM_PROGRESS_FOLDER_SETPOS:
      state_.FolderPos = wParam;
      break;
    case sys::WM_PROGRESS_ITEM_SETRANGE: {
      state_.FolderDocuments = static_cast<std::uint64_t>(lParam);
      state_.Documents = 0;
      // The key joins database index and folder name: the same folder in the next database is
      // announced again, while a repeated range for one folder prints once.
      const std::string folder = std::to_string(state_.Database) + "\n" + state_.Folder;
      if (!state_.Folder.empty() && folder != folder_told_) {
        folder_told_ = folder;
        PlainLine((state_.DatabaseName.empty() ? "" : state_.DatabaseName + ": ") + state_.Folder +
                  ": " + std::to_string(state_.FolderDocuments) + " documents");
      }
      break;
    }
    case sys::WM_PROGRESS_ITEM_SETPOS:
      state_.Documents = wParam;
      documents_only = true;
      break;
    default:
      return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Only document positions are throttled, to one draw per 100 ms; every other handled message
  // redraws at once.
  if (documents_only && now - last_drawn_ < kRedrawEvery) return;
  last_drawn_ = now;
  Redraw();
}

void TerminalProgress::AddEvent(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (options_.Level != Verbosity::Verbose) return;
  const std::string line = TerminalSafe(text);
  // The closing message comes both as a message and as an event: once.
  if (line.empty() || line == shown_message_) return;
  ClearLine();
  out_ << line << "\n";
  out_.flush();
  Redraw();
}

void TerminalProgress::ProblemCounted(const engine::CountedProblem& problem) {
  // A full disk is told once, as the line that stops the run.
  if (problem.Failure && sys::IsDiskFull(problem.Failure->Error)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Clearing the drawn line and flushing out_ first puts the problem line on its own row, after
  // anything already written to out_.
  ClearLine();
  out_.flush();
  progress_ << ProblemLine(problem, problems_report_) << "\n";
  progress_.flush();
  Redraw();
}

void TerminalProgress::ShowMessage(const std::string& text, const std::string&, sys::PromptIcon) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLine();
  // Printed at every verbosity, and the progress line is not drawn again afterwards.
  shown_message_ = TerminalSafe(text);
  out_ << shown_message_ << "\n";
  out_.flush();
}

bool TerminalProgress::AskYesNo(const std::string&, const std::string&) { return true; }

void TerminalProgress::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLine();
  out_.flush();
}

void TerminalProgress::PlainLine(const std::string& line) {
  // Plain lines and the redrawn line exclude each other, and Quiet shows neither.
  if (options_.Level == Verbosity::Quiet || options_.Redraw) return;
  progress_ << line << "\n";
  progress_.flush();
}

void TerminalProgress::Redraw() {
  if (options_.Level == Verbosity::Quiet || !options_.Redraw) return;
  if (options_.DocumentsDone) state_.DocumentsDone = options_.DocumentsDone();
  state_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  out_.flush();
  // CR returns to column 0 and ESC[K erases what remains of a longer earlier line.
  progress_ << "\r" << ProgressLineText(state_, options_.Width) << "\033[K";
  progress_.flush();
  line_shown_ = true;
}

void TerminalProgress::ClearLine() {
  if (!line_shown_) return;
  progress_ << "\r\033[K";
  progress_.flush();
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
  // Blocking here, before the watcher starts, lets threads created afterwards inherit the mask, so
  // the signals stay pending for sigwaitinfo instead of taking their default action.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

StopOnInterrupt::~StopOnInterrupt() {
  done_ = true;
  // done_ is set before the wake signal, so after sigwaitinfo returns SIGUSR1 the loop ends
  // instead of waiting again.
  pthread_kill(watcher_.native_handle(), kWakeSignal);
  watcher_.join();
  sigset_t set = WatchedSignals();
  // A stop signal that came after the run ended is dropped with the watcher.
  timespec none{0, 0};
  // A zero timeout makes sigtimedwait poll, consuming pending watched signals one by one, so
  // unblocking cannot deliver a late SIGINT with its default action.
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
      // _exit ends at once without destructors or atexit handlers; the status comes from this
      // second signal, e.g. 143 for SIGTERM.
      _exit(128 + signal);
    }
    first_signal_ = signal;
    request_stop_();
    static const char kNote[] = "\nStopping after the current document...\n";
    // A direct write to descriptor 2, without the streams or TerminalProgress's mutex; sizeof - 1
    // leaves out the terminating NUL.
    ssize_t ignored = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)ignored;
  }
}

}  // namespace cli
