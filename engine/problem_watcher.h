// A warning or error as the run counts it, with the database, folder and
// document it concerns: what a person watching the run is told at once
// (the command line prints it on standard error). The run log and the
// problems report keep their own lines; this is the same event with its
// place, not a reading of their text.
#pragma once

#include <optional>
#include <string>

#include "app/problems_report.h"
#include "sys/write_failure.h"

namespace engine {

struct CountedProblem {
  bool IsError = false;  // else a warning
  app::ProblemPlace Place;
  // The log's text of it (the problems report's "What happened").
  std::string WhatHappened;
  // The failed write behind it, when output did not reach the disk.
  std::optional<sys::WriteFailure> Failure;
};

// The run log's event list (RunLog::SetEvents) hears every
// counted problem when it is a ProblemWatcher too. Called on the worker
// that counted it, as it is counted, also while a parallel run gathers
// that worker's log lines.
class ProblemWatcher {
 public:
  virtual ~ProblemWatcher() = default;
  virtual void ProblemCounted(const CountedProblem& problem) = 0;
};

}  // namespace engine
