// The conversion run over all files: on a worker thread, every NSF file of
// the main window's list is opened in turn and every folder of its
// catalogue exported, with the run's log lines, events and totals. The
// same worker runs the preview scan when the job is a preview.
#pragma once

#include <thread>

#include "engine/host.h"
#include "engine/nsf_exporter.h"
#include "sys/prompter.h"

namespace engine {

class ConversionRun {
 public:
  // `tree` and `status` are the preview window's; a run over all files
  // needs neither.
  ConversionRun(NsfExporter& exporter, MainWindowData& main_window, sys::Prompter& prompter,
                FolderTree* tree = nullptr, StatusLine* status = nullptr);
  // Waits for the worker.
  ~ConversionRun();
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // Prepares the run (flags, session, counters) and starts the worker.
  void StartJob();
  // Waits until the worker has finished.
  void Wait();

 private:
  void DatabaseJob();
  void ExtractAll();
  // Exports every catalogued folder of the open database into
  // `database_folder`; 0 when the user stopped the run.
  int ExportAllFolders(const std::string& database_folder);

  NsfExporter& exporter_;
  MainWindowData& main_window_;
  sys::Prompter& prompter_;
  FolderTree* tree_;
  StatusLine* status_;
  std::thread worker_;
};

// The preview scan: opens the database, builds the catalogue and fills the
// preview tree, with its status lines.
void PreviewScan(NsfExporter& exporter, const std::string& nsf_path,
                 const std::string& server_name, FolderTree& tree, StatusLine& status,
                 sys::Prompter& prompter);

}  // namespace engine
