// One database's share of the run log, gathered by the worker that
// converts it while the log is still taken by the databases before it. The
// run writes the blocks in list order, so the log reads as if the databases
// had been converted one after another: when a database's turn comes, what
// its worker gathered so far is written, and the worker writes the rest
// straight to the log (the block "streams").
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/problems_report.h"

namespace engine {

struct LogBlock {
  // One row of the problems report, as it was counted.
  struct Problem {
    app::ProblemPlace Place;
    std::string WhatHappened;
  };

  // Guards the gathered parts and Streaming: the worker adds to them
  // while the run writes them out.
  std::mutex Mutex;
  bool Streaming = false;
  std::string Text;                 // the log text, as it was written
  std::vector<std::string> Events;  // the event list's rows
  std::vector<Problem> Problems;
  // The database's own counts, for its closing lines.
  std::uint64_t DatabaseWarnings = 0;
  std::uint64_t DatabaseErrors = 0;
};

}  // namespace engine
