// The run over all files: every NSF file of the list is opened in turn and
// every folder of its catalogue exported, with the run's log lines, events
// and totals; and the preview scan, which fills the preview tree. Both run
// on the calling thread: the job runner calls them on its worker.
#pragma once

#include <vector>

#include "engine/host.h"
#include "engine/nsf_exporter.h"
#include "sys/prompter.h"

namespace engine {

// Converts every folder of every file into the file's Destination. Returns
// true when the user stopped the run.
bool ExtractAll(NsfExporter& exporter, const std::vector<NsfFileEntry>& files,
                sys::Prompter& prompter);

// The preview scan: opens the database, builds the catalogue and fills the
// preview tree, with its status lines.
void PreviewScan(NsfExporter& exporter, const std::string& nsf_path,
                 const std::string& server_name, FolderTree& tree, StatusLine& status,
                 sys::Prompter& prompter);

}  // namespace engine
