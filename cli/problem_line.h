// A warning or error of a run as the one line standard error shows: the
// database, folder and document it concerns in plain words, what happened
// with the system's reason when a write failed, and what to do next where
// there is something to do.
#pragma once

#include <string>

#include "engine/problem_watcher.h"
#include "sys/write_failure.h"

namespace cli {

// `mail.nsf: Inbox: "Quarterly numbers": error: Mail Entry is Not Dump (No
// space left on device); ...`. `problems_report` is the path the next step
// of a document not converted names.
std::string ProblemLine(const engine::CountedProblem& problem, const std::string& problems_report);

// The one line of a run that a full disk stopped: "No space left on device
// while writing PATH; the run was stopped. Free space and run again with
// --resume."
std::string DiskFullLine(const sys::WriteFailure& failure);

// The last component of `path`: how the lines name a database.
std::string FileName(const std::string& path);

// `text` as plain terminal text on one line: line breaks and tabs become
// blanks and every other control character (C0, DEL and C1) is shown as
// "\xNN", so no name can move the cursor or change the colours.
std::string TerminalSafe(const std::string& text);

}  // namespace cli
