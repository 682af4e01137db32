/*
 * Writes the run log and feeds the problems report and the event list. Each write goes one of
 * three ways: into a LogBlock while one is set and not yet streaming, into a waiting buffer while
 * no folder is known, or to the file. StillWaiting, asked on each direct write, creates a waiting
 * log once a destination is set and flushes what was kept. Written text also feeds a window of
 * recent lines, from which a counted warning or error builds its problem row at the place the Set
 * methods keep.
 */
#include "engine/run_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/problem_watcher.h"
#include "sys/desktop_folder.h"
#include "sys/write_failure.h"

namespace engine {

namespace {
// How many runs one second may start, each with its own log.
constexpr int kMaxLogsPerSecond = 1000;
// How many of the last log lines a problem row may draw on.
constexpr size_t kRecentLines = 8;
}  // namespace

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string RunLog::TimeText(const std::tm& t, const char* date_time_separator) {
  char buffer[96];
  // tm_mon counts from 0 and tm_year from 1900: 7 March 2024 at 09:05:03 with the default
  // separator gives "7-3-2024-9-5-3".
  std::snprintf(buffer, sizeof buffer, "%d-%d-%d%s%d-%d-%d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, date_time_separator, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

std::string RunLog::FileNameTimeText(const std::tm& t) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d-%02d-%02d-%02d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

bool RunLog::OpenRunLog() { return OpenRunLog(LocalTimeNow()); }

bool RunLog::OpenRunLog(const std::tm& local_start) {
  // Cleared first so that an earlier log's failure neither fails this log's Close nor keeps this
  // log's first failure from being noted in Write.
  app_.LogWriteFailed = false;
  std::string folder = app_.LogFolder;
  if (folder.empty()) folder = sys::DesktopFolder();
  if (folder.empty()) folder = app_.DestinationFolder;
  // With no folder the start is kept and true is returned; the start lines below still go through
  // Write, which keeps them until a destination is set.
  if (folder.empty())
    waiting_start_ = local_start;
  else if (!CreateIn(folder, local_start))
    return false;
  Write("\r\n" + std::string(80, '*') + "\r\n");
  Write("Start Processing Time:\t");
  Write(TimeText(local_start));
  Write("\r\n");
  return true;
}

bool RunLog::CreateIn(std::string folder, const std::tm& local_start) {
  if (folder.back() != '/') folder += '/';
  // A run started in the same second as another gets a log of its own.
  const std::string base = folder + "Pellitrane_log_" + FileNameTimeText(local_start);
  for (int n = 1;; ++n) {
    // The first try has no number, the next ones "-2", "-3" and so on, up to kMaxLogsPerSecond
    // names.
    app_.LogFilePath = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".txt";
    if (app_.LogFile.Create(app_.LogFilePath)) break;
    // errno is read as Create left it: only an existing name moves on, and any other failure or
    // the last allowed name gives false with the log not open.
    if (errno != EEXIST || n == kMaxLogsPerSecond) return false;
  }
  app_.Problems.Open(app::ProblemsReport::PathForLog(app_.LogFilePath));
  return true;
}

bool RunLog::StillWaiting() {
  if (!waiting_start_) return false;
  if (app_.DestinationFolder.empty()) return true;
  const std::tm start = *waiting_start_;
  // Reset before creating, so a failed create does not wait again; the kept text and rows are
  // dropped below either way.
  waiting_start_.reset();
  if (CreateIn(app_.DestinationFolder, start)) {
    // Straight to the file, since the kept text already passed the recent-line window when first
    // written; the caller's own text follows once false is returned.
    if (!app_.LogFile.Write(waiting_text_)) app_.LogWriteFailed = true;
    for (const LogBlock::Problem& problem : waiting_problems_)
      app_.Problems.Add(problem.Place, problem.WhatHappened);
  }
  waiting_text_ = {};
  waiting_problems_ = {};
  return false;
}

void RunLog::WriteProblem(const LogBlock::Problem& problem) {
  if (StillWaiting())
    waiting_problems_.push_back(problem);
  else
    app_.Problems.Add(problem.Place, problem.WhatHappened);
}

template <class Gather, class Direct>
void RunLog::GatherOrWrite(Gather&& gather, Direct&& direct) {
  if (!block_) return direct();
  // CatchUp takes the same mutex to flush the block and set Streaming, so a write lands wholly
  // before or wholly after that switch.
  std::lock_guard lock(block_->Mutex);
  if (block_->Streaming)
    direct();
  else
    gather(*block_);
}

void RunLog::Write(std::string_view text) {
  GatherOrWrite([text](LogBlock& block) { block.Text += text; },
                [this, text] {
                  if (StillWaiting())
                    waiting_text_ += text;
                  else if (app_.LogFile.IsOpen() && !app_.LogFile.Write(text)) {
                    if (!app_.LogWriteFailed) sys::NoteWriteFailure(app_.LogFilePath, errno);
                    app_.LogWriteFailed = true;
                  }
                });
  // The recent lines keep the text without its carriage returns.
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    current_line_.append(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == '\n') {
      if (!current_line_.empty()) recent_lines_.push_back(std::move(current_line_));
      current_line_.clear();
      if (recent_lines_.size() > kRecentLines) recent_lines_.pop_front();
    }
    pos = end + 1;
  }
}

std::string RunLog::WhatHappened() const {
  std::vector<std::string> lines(recent_lines_.begin(), recent_lines_.end());
  if (!current_line_.empty()) lines.push_back(current_line_);
  // With no warning, error or "cannot" line only the last line is used; an empty window gives an
  // empty text.
  size_t from = lines.empty() ? 0 : lines.size() - 1;
  for (size_t i = lines.size(); i-- > 0;) {
    const std::string& line = lines[i];
    if (line.find("ERROR") != std::string::npos || line.find("WARNING") != std::string::npos ||
        line.find("cannot") != std::string::npos) {
      from = i;
      break;
    }
  }
  std::string text;
  for (size_t i = from; i < lines.size(); ++i) {
    if (!text.empty()) text += " ";
    text += lines[i];
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

void RunLog::AddProblem(bool error) {
  // The subject is asked only now and only when the document set none; kept in place_, it serves
  // later problems of the same document.
  if (subject_ && place_.Subject.empty()) place_.Subject = subject_();
  std::string what_happened = WhatHappened();
  // The write that failed just before, if one did, is what the problem
  // came of.
  std::optional<sys::WriteFailure> failure = sys::TakeWriteFailure();
  if (auto* watcher = dynamic_cast<ProblemWatcher*>(events_))
    watcher->ProblemCounted({error, place_, what_happened, std::move(failure)});
  // The watcher's row was built from what_happened before it is moved here; only one of the two
  // lambdas runs.
  GatherOrWrite(
      [&](LogBlock& block) {
        block.Problems.push_back({place_, std::move(what_happened)});
      },
      [&] {
        WriteProblem({place_, std::move(what_happened)});
      });
  // Emptied so the next problem's text draws only on lines written after this one.
  recent_lines_.clear();
  current_line_.clear();
}

void RunLog::SetProblemDatabase(const std::string& database) {
  place_ = {};
  subject_ = nullptr;
  place_.Database = database;
}

void RunLog::SetProblemFolder(const std::string& folder) {
  place_ = {place_.Database, folder, 0, "", "", ""};
  subject_ = nullptr;
}

void RunLog::SetProblemDocument(const app::ProblemPlace& document,
                                std::function<std::string()> subject) {
  place_.NoteId = document.NoteId;
  place_.Unid = document.Unid;
  place_.Form = document.Form;
  place_.Subject = document.Subject;
  subject_ = std::move(subject);
  // A failed write of an earlier document is not this one's.
  sys::ClearWriteFailure();
}

void RunLog::ClearProblemDocument() { SetProblemFolder(place_.Folder); }

bool RunLog::Close() {
  const bool log_whole = app_.LogFile.Close() && !app_.LogWriteFailed;
  const bool problems_whole = app_.Problems.Close();
  return log_whole && problems_whole;
}

void RunLog::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void RunLog::AddEvent(const std::string& text) {
  GatherOrWrite([&](LogBlock& block) { block.Events.push_back(text); },
                [&] {
                  if (events_) events_->AddEvent(text);
                });
}

void RunLog::CatchUp(LogBlock& block) {
  std::lock_guard lock(block.Mutex);
  if (block.Streaming) return;
  // These go through this log's own Write, AddEvent and GatherOrWrite, so they land in its file
  // and event list, or in its own block while it gathers.
  Write(block.Text);
  for (const std::string& event : block.Events) AddEvent(event);
  for (const LogBlock::Problem& problem : block.Problems)
    GatherOrWrite([&](LogBlock& mine) { mine.Problems.push_back(problem); },
                  [&] { WriteProblem(problem); });
  // Freed and switched to streaming under the block's lock, so the worker's next write goes
  // direct.
  block.Text = {};
  block.Events = {};
  block.Problems = {};
  block.Streaming = true;
}

std::uint64_t RunLog::DatabaseWarnings() const {
  return block_ ? block_->DatabaseWarnings : app_.DatabaseWarnings.load();
}

std::uint64_t RunLog::DatabaseErrors() const {
  return block_ ? block_->DatabaseErrors : app_.DatabaseErrors.load();
}

void RunLog::ResetDatabaseCounts() {
  if (block_) {
    block_->DatabaseWarnings = 0;
    block_->DatabaseErrors = 0;
  } else {
    app_.DatabaseWarnings = 0;
    app_.DatabaseErrors = 0;
  }
}

void RunLog::WriteLineAndEvent(const std::string& text) {
  WriteLine(text);
  AddEvent(text);
}

void RunLog::CountWarning() {
  ++app_.TotalWarnings;
  if (app_.CountErrors == 1) {
    if (block_)
      ++block_->DatabaseWarnings;
    else
      ++app_.DatabaseWarnings;
  }
  AddProblem(false);
}

void RunLog::CountError() {
  ++app_.TotalErrors;
  if (app_.CountErrors == 1) {
    if (block_)
      ++block_->DatabaseErrors;
    else
      ++app_.DatabaseErrors;
  }
  AddProblem(true);
}

}  // namespace engine
