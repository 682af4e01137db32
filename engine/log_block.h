// One database's share of the run log, gathered by the worker that
// converts it while other workers convert other databases. The run writes
// the blocks whole and in list order, so the log reads as if the databases
// had been converted one after another.
#pragma once

#include <cstdint>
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

  std::string Text;                 // the log text, as it was written
  std::vector<std::string> Events;  // the event list's rows
  std::vector<Problem> Problems;
  // The database's own counts, for its closing lines.
  std::uint64_t DatabaseWarnings = 0;
  std::uint64_t DatabaseErrors = 0;
};

}  // namespace engine
