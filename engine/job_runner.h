// Jobs for the front ends: the run over all files, the preview scan, the
// folder listing and the export of checked folders, each on a worker
// thread, one at a time. Starting never blocks, a second start while a job
// runs is refused, Stop is a request the worker honours after its current
// document, and the end is reported through the host's callback. Nothing
// here waits for a worker on the caller's thread except Wait(), which is
// for the command line and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/check_box_tree.h"
#include "engine/conversion_run.h"
#include "engine/host.h"
#include "engine/nsf_exporter.h"
#include "sys/event_sink.h"
#include "sys/message_target.h"
#include "sys/prompter.h"

namespace engine {

// How a job ended.
struct JobResult {
  bool Stopped = false;        // the user stopped it
  std::uint64_t Warnings = 0;  // the run's totals when it ended
  std::uint64_t Errors = 0;
  // What a run over all files tells beside its log.
  RunReport Run;
};

// What a front end gives one job. Every pointer may be null except
// Prompter; the objects must stay alive until Finished has been called.
struct JobHost {
  sys::MessageTarget* Progress = nullptr;  // the progress messages 0x401 to 0x406
  sys::EventSink* Events = nullptr;        // the event list
  sys::Prompter* Prompter = nullptr;       // message boxes
  FolderTree* Tree = nullptr;              // filled by the preview scan
  StatusLine* Status = nullptr;            // the preview scan's status texts
  // Called on the worker thread after the job's last message and log line,
  // once IsRunning() is false (a new job may be started from it).
  std::function<void(const JobResult&)> Finished;
};

class JobRunner {
 public:
  explicit JobRunner(app::CLotusNotesApp& app);
  // Converts documents with `converter` instead of the system's readers
  // and writers.
  JobRunner(app::CLotusNotesApp& app, std::unique_ptr<DocumentConverter> converter);
  // Asks a running job to stop and lets it finish on its own; never waits.
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Each start takes the settings as they stand, starts the worker and
  // returns at once; false, with nothing changed, while a job runs.

  // Every folder of every file, into each file's Destination. With
  // `workers` above 1, that many databases are converted at once (one at a
  // time with a converter given to the constructor, which serves one
  // worker only).
  bool StartExtractAll(std::vector<NsfFileEntry> files, JobHost host, unsigned workers = 1);
  // Opens the database and fills host.Tree from its catalogue; the
  // database stays open for the listing and the checked-folders export.
  bool StartPreviewScan(std::string nsf_path, JobHost host);
  // The rows of one folder of the scanned database, handed to `rows` on
  // the worker thread before Finished.
  bool StartFolderListing(NOTEID folder, JobHost host,
                          std::function<void(std::vector<PreviewItem>)> rows);

  // The folders ticked in `tree` (filled by this runner's preview scan,
  // whose database stays open), into `destination`. The ticked folders are
  // taken from the tree now: the tree may change while the job runs.
  bool StartSelectedExport(const CXHtmlTree& tree, std::string destination, JobHost host);

  // Asks the running job to stop after its current document.
  void RequestStop();
  bool IsRunning() const;
  // Blocks until the running job has ended (command line and tests only).
  void Wait();

 private:
  struct State;
  // Runs `body` on a new worker thread with the job's host in place, then
  // reports the end. False, with nothing changed, while a job runs.
  template <typename Body>
  bool Start(JobHost host, Body body);

  std::shared_ptr<State> state_;
};

}  // namespace engine
