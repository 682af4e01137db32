// The run log: one UTF-16LE file per start that records every database,
// folder and document a run handles, with its warnings, errors and totals.
// Most lines also become rows of the progress window's event list.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_writer.h"
#include "app/lotus_notes_app.h"
#include "engine/log_block.h"
#include "sys/event_sink.h"

namespace engine {

class RunLog : public app::LogWriter {
 public:
  explicit RunLog(app::CLotusNotesApp& app) : app_(app) {}

  // Creates Pellitrane_log_DD-MM-YYYY-hh-mm-ss.txt in the log folder and
  // writes the start lines. The folder is LogFolder when set, else the
  // desktop folder when it exists, else the destination folder. When none
  // is known yet (the windows open the log before a destination is
  // chosen), the log waits: its text and problem rows are kept and written
  // into the destination folder with the first write after one is set. When
  // a log of that name exists (another run started in the same second), the
  // new one is named ...-ss-2.txt, -3 and so on. When the file cannot be
  // created (false) the run goes on and later writes are skipped.
  bool OpenRunLog();
  bool OpenRunLog(const std::tm& local_start);

  // Appends the text; nothing when the log is not open. A write that does
  // not reach the file sets the application's LogWriteFailed.
  void Write(std::string_view text) override;
  // Write(text) followed by Write("\r\n").
  void WriteLine(std::string_view text);
  // Appends a row to the progress window's event list, when there is one.
  void AddEvent(const std::string& text) override;
  // WriteLine and AddEvent of the same text.
  void WriteLineAndEvent(const std::string& text);

  // The counting rule of every warning and error line: the run's total
  // always, the database's only while CountErrors is 1. Each also becomes a
  // row of the problems report, with the place set below and the warning
  // or error line written just before.
  void CountWarning() override;
  void CountError() override;

  // Where the run is, for the problems report. A new database clears the
  // folder and document, a new folder the document.
  void SetProblemDatabase(const std::string& database);
  void SetProblemFolder(const std::string& folder);
  // `subject` gives the document's subject; it is asked only when a
  // problem of the document is counted, so a clean run reads no more.
  void SetProblemDocument(const app::ProblemPlace& document,
                          std::function<std::string()> subject = {});
  void ClearProblemDocument();

  // While `block` is set, the database's counts go into it, and so do the
  // log text, the events and the problems report's rows until the block
  // streams, instead of the file, the event list and the application
  // object; the run's totals are still counted at once. Null goes back to
  // writing directly.
  void GatherInto(LogBlock* block) { block_ = block; }

  // The event list this log's events go to, given with the job that
  // writes the log (null: none, the events are dropped).
  void SetEvents(sys::EventSink* events) { events_ = events; }
  sys::EventSink* Events() const { return events_; }
  // Writes what `block` gathered so far (its text, events and problem
  // rows), frees it, and makes the block stream: its worker writes the
  // rest itself. The caller writes nothing else to the log until that
  // worker's database is done.
  void CatchUp(LogBlock& block);

  // The warnings and errors counted for the current database, and the
  // start of a new database's count.
  std::uint64_t DatabaseWarnings() const;
  std::uint64_t DatabaseErrors() const;
  void ResetDatabaseCounts();

  // Closes the run log and the problems report; false when either did not
  // get all its bytes.
  bool Close();

  // Local time as "%d-%d-%d-%d-%d-%d": day, month, year, hour, minute,
  // second, without padding.
  static std::string TimeText(const std::tm& t, const char* date_time_separator = "-");
  // The same fields for the log's file name, each zero-padded to its full
  // width ("07-03-2024-09-05-03"), so that names of one month list in the
  // order the runs started; the log's own lines keep TimeText.
  static std::string FileNameTimeText(const std::tm& t);

 private:
  // The problems report's "what happened" of the lines written since the
  // last count: the last warning or error line with what follows it.
  std::string WhatHappened() const;
  // A warning's row or, with `error`, an error's; the event list hears it
  // too when it watches problems.
  void AddProblem(bool error);
  // Creates the log and its problems report in `folder`.
  bool CreateIn(std::string folder, const std::tm& local_start);
  // True while the log waits for a folder; once the destination is set, it
  // creates the log there, writes what was kept and gives false.
  bool StillWaiting();
  // A problems report row, kept while the log waits.
  void WriteProblem(const LogBlock::Problem& problem);
  // Runs `gather` with the block while one gathers, else `direct`.
  template <class Gather, class Direct>
  void GatherOrWrite(Gather&& gather, Direct&& direct);

  app::CLotusNotesApp& app_;
  // The start of a log that waits for its folder, and what it keeps.
  std::optional<std::tm> waiting_start_;
  std::string waiting_text_;
  std::vector<LogBlock::Problem> waiting_problems_;
  app::ProblemPlace place_;
  std::function<std::string()> subject_;
  // The last lines written, complete ones first, then the line begun.
  std::deque<std::string> recent_lines_;
  std::string current_line_;
  LogBlock* block_ = nullptr;
  sys::EventSink* events_ = nullptr;
};

// The local time now.
std::tm LocalTimeNow();

}  // namespace engine
