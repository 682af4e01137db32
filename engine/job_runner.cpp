#include "engine/job_runner.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/conversion_run.h"
#include "engine/run_flag.h"
#include "engine/selected_export.h"
#include "sys/write_failure.h"

namespace engine {

// Everything a worker touches lives here, shared between the runner and
// the worker, so a runner that goes away while its worker still finishes
// a document leaves that worker with what it needs.
struct JobRunner::State {
  explicit State(app::CLotusNotesApp& app) : App(app), Exporter(app), Flag(app.TaskRunning) {
    Exporter.JoinJob(&StopRequested, &Flag);
  }
  State(app::CLotusNotesApp& app, std::unique_ptr<DocumentConverter> converter)
      : App(app), Exporter(app, std::move(converter)), OwnConverter(true), Flag(app.TaskRunning) {
    Exporter.JoinJob(&StopRequested, &Flag);
  }

  app::CLotusNotesApp& App;
  NsfExporter Exporter;
  // A converter given to the constructor: it cannot serve several workers.
  const bool OwnConverter = false;

  std::mutex Mutex;
  std::condition_variable Ended;
  bool Running = false;  // from a start until the job's end is known
  // The application's run flag as this runner's jobs raise and lower it; a
  // stop request leaves it up until the job's work has ended.
  RunFlag Flag;
  std::atomic<bool> StopRequested{false};
  std::thread Worker;
};

JobRunner::JobRunner(app::CLotusNotesApp& app) : state_(std::make_shared<State>(app)) {}

JobRunner::JobRunner(app::CLotusNotesApp& app, std::unique_ptr<DocumentConverter> converter)
    : state_(std::make_shared<State>(app, std::move(converter))) {}

JobRunner::~JobRunner() {
  RequestStop();
  // A worker keeps the state alive and ends on its own after its current
  // document; waiting for it here could wait for the very thread it is
  // sending a message to.
  std::lock_guard lock(state_->Mutex);
  if (state_->Worker.joinable()) state_->Worker.detach();
}

template <typename Body>
bool JobRunner::Start(JobHost host, Body body) {
  const std::shared_ptr<State>& state = state_;
  std::lock_guard lock(state->Mutex);
  if (state->Running) return false;
  // An earlier worker has done its job and may only be telling its front
  // end so; it is let go rather than waited for.
  if (state->Worker.joinable()) state->Worker.detach();

  app::CLotusNotesApp& app = state->App;
  NsfExporter& exporter = state->Exporter;
  state->Flag.Raise();
  app.ConversionActive = 1;
  app.ResetRunCounters();
  sys::ClearDiskFull();
  exporter.Settings = app.Snapshot();
  exporter.ProgressTarget = host.Progress;
  exporter.Log().SetEvents(host.Events);
  state->Running = true;
  state->StopRequested = false;

  state->Worker = std::thread([state, host = std::move(host), body = std::move(body)]() mutable {
    app::CLotusNotesApp& app = state->App;
    NsfExporter& exporter = state->Exporter;
    sys::SilentPrompter silent;
    sys::Prompter& prompter = host.Prompter ? *host.Prompter : silent;
    JobResult result;
    {
      EndOfWork end_of_work(state->Flag);
      NotesThread notes_thread(exporter.Session);
      body(exporter, host, prompter, result);
    }
    app.ConversionActive = 0;
    result.Stopped = state->StopRequested;
    result.Warnings = app.TotalWarnings;
    result.Errors = app.TotalErrors;
    exporter.Log().SetEvents(nullptr);
    exporter.ProgressTarget = nullptr;
    {
      std::lock_guard lock(state->Mutex);
      state->Running = false;
    }
    state->Ended.notify_all();
    // Last, and outside the lock: the front end may start the next job
    // from here or hand the news to its own thread.
    if (host.Finished) host.Finished(result);
  });
  return true;
}

bool JobRunner::StartExtractAll(std::vector<NsfFileEntry> files, JobHost host, unsigned workers) {
  if (IsRunning()) return false;
  // Preview-only views stay out of a conversion of all files.
  state_->App.PreviewMode = 0;
  if (state_->OwnConverter) workers = 1;
  return Start(std::move(host),
               [files = std::move(files), workers](NsfExporter& exporter, JobHost&,
                                                   sys::Prompter& prompter, JobResult& result) {
                 exporter.RestartSession();
                 exporter.Catalogue.clear();
                 exporter.PreviewItems.clear();
                 ExtractAll(exporter, files, prompter, &result.Run, workers);
                 exporter.CloseDatabase();
               });
}

bool JobRunner::StartPreviewScan(std::string nsf_path, JobHost host) {
  if (IsRunning()) return false;
  state_->App.PreviewMode = 1;
  return Start(std::move(host),
               [nsf_path = std::move(nsf_path)](NsfExporter& exporter, JobHost& host,
                                                sys::Prompter& prompter, JobResult&) {
                 exporter.RestartSession();
                 exporter.Catalogue.clear();
                 exporter.PreviewItems.clear();
                 exporter.CloseDatabase();
                 if (!nsf_path.empty() && host.Tree && host.Status)
                   PreviewScan(exporter, nsf_path, "", *host.Tree, *host.Status, prompter);
               });
}

bool JobRunner::StartFolderListing(NOTEID folder, JobHost host,
                                   std::function<void(std::vector<PreviewItem>)> rows) {
  return Start(std::move(host), [folder, rows = std::move(rows)](NsfExporter& exporter, JobHost&,
                                                                 sys::Prompter&, JobResult&) {
    exporter.PreviewItems = exporter.ListFolderItems(folder);
    if (rows) rows(exporter.PreviewItems);
  });
}

bool JobRunner::StartSelectedExport(const CXHtmlTree& tree, std::string destination, JobHost host) {
  if (IsRunning()) return false;
  std::vector<CheckedFolder> folders = CheckedFolders(tree, state_->App.Snapshot());
  return Start(std::move(host),
               [folders = std::move(folders), destination = std::move(destination)](
                   NsfExporter& exporter, JobHost&, sys::Prompter& prompter, JobResult&) {
                 ExportCheckedFolders(exporter, folders, destination, prompter);
               });
}

void JobRunner::RequestStop() {
  std::lock_guard lock(state_->Mutex);
  if (!state_->Running) return;
  state_->StopRequested = true;
  state_->App.ConversionActive = 0;
}

bool JobRunner::IsRunning() const {
  std::lock_guard lock(state_->Mutex);
  return state_->Running;
}

void JobRunner::Wait() {
  std::unique_lock lock(state_->Mutex);
  state_->Ended.wait(lock, [&] { return !state_->Running; });
  if (state_->Worker.joinable()) {
    std::thread worker = std::move(state_->Worker);
    lock.unlock();
    worker.join();
  }
}

}  // namespace engine
