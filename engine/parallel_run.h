// A run over all files with several workers: each converts one database at
// a time, taking the next in list order when it is free, with its own
// exporter, Notes session and readers and writers. The run's log still
// reads as if the databases had been converted one after another.
#pragma once

#include <vector>

#include "engine/conversion_run.h"
#include "engine/nsf_exporter.h"

namespace engine {

// Converts the planned databases with up to `workers` workers (never more
// than there are databases), each with the system's readers and writers
// and a copy of `exporter`'s settings. The log takes the databases in list
// order: a database's log lines, events and problem rows are gathered by
// its worker until its turn comes, then written by the calling thread,
// and from there on the worker writes them itself. The calling thread
// returns once every worker has ended. A later database waits in memory
// only as the log lines gathered before its turn: its output files are
// written as it is converted. A stop
// request ends every worker after its current document, and no further
// database is begun.
RunTally ConvertInParallel(NsfExporter& exporter, const std::vector<PlannedDatabase>& plan,
                           unsigned workers);

}  // namespace engine
