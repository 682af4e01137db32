#include "engine/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/finished_marker.h"
#include "engine/log_block.h"
#include "engine/progress_bar.h"

namespace engine {
namespace {

// A worker's progress messages, passed on only while its database is the
// one whose log block the run is waiting for: the progress line follows one
// database at a time, in list order. The last ranges and the folder's name
// are kept, so the line shows the right bars from the moment a database
// comes first; the run itself says which database that is.
class LeadingDatabaseProgress : public sys::MessageTarget {
 public:
  LeadingDatabaseProgress(sys::MessageTarget* target, const std::atomic<size_t>& leading,
                          std::mutex& target_mutex)
      : target_(target), leading_(leading), target_mutex_(target_mutex) {}

  // The database the worker begins now.
  void Follow(size_t database) {
    database_ = database;
    ranges_sent_ = false;
    folder_range_.reset();
    item_range_.reset();
    folder_name_.reset();
  }

  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    if (message == sys::WM_PROGRESS_FOLDER_SETRANGE) folder_range_ = lParam;
    if (message == sys::WM_PROGRESS_ITEM_SETRANGE) item_range_ = lParam;
    if (message == sys::WM_PROGRESS_FOLDER_NAME)
      folder_name_ = reinterpret_cast<const char*>(lParam);
    if (!target_ || leading_ != database_) {
      ranges_sent_ = false;
      return;
    }
    // Two workers may both see their database lead for a moment while the
    // run moves on; the front end hears one at a time.
    std::lock_guard lock(target_mutex_);
    if (!ranges_sent_) {
      if (folder_name_ && message != sys::WM_PROGRESS_FOLDER_NAME)
        SendFolderName(target_, *folder_name_);
      if (folder_range_ && message != sys::WM_PROGRESS_FOLDER_SETRANGE)
        target_->Send(sys::WM_PROGRESS_FOLDER_SETRANGE, 0, *folder_range_);
      if (item_range_ && message != sys::WM_PROGRESS_ITEM_SETRANGE)
        target_->Send(sys::WM_PROGRESS_ITEM_SETRANGE, 0, *item_range_);
      ranges_sent_ = true;
    }
    target_->Send(message, wParam, lParam);
  }

 private:
  sys::MessageTarget* target_;
  const std::atomic<size_t>& leading_;
  std::mutex& target_mutex_;
  size_t database_ = 0;
  bool ranges_sent_ = false;
  std::optional<std::intptr_t> folder_range_;
  std::optional<std::intptr_t> item_range_;
  std::optional<std::string> folder_name_;
};

// What the workers and the run share.
struct SharedRun {
  SharedRun(NsfExporter& exporter, const std::vector<PlannedDatabase>& plan)
      : Exporter(exporter), Plan(plan), Blocks(plan.size()), Outcomes(plan.size()) {}

  NsfExporter& Exporter;
  const std::vector<PlannedDatabase>& Plan;
  // Set by the first worker that takes the user's stop request.
  std::atomic<bool> Stop{false};
  // The database whose block the log waits for.
  // None until the run names the first.
  std::atomic<size_t> Leading{static_cast<size_t>(-1)};
  std::mutex ProgressMutex;

  std::mutex Mutex;
  std::condition_variable Changed;
  size_t Next = 0;         // the next database to begin
  size_t WorkersLeft = 0;  // workers that have not ended
  // Each database's log block from the moment it is begun, and its
  // outcome once it is done.
  std::vector<std::unique_ptr<LogBlock>> Blocks;
  std::vector<std::optional<DatabaseOutcome>> Outcomes;
};

// One worker: takes databases in list order until none is left or the
// user stops the run, each converted into a block of its own.
void Work(SharedRun& run) {
  NsfExporter worker(run.Exporter.App());
  worker.Log().SetEvents(run.Exporter.Log().Events());
  worker.Settings = run.Exporter.Settings;
  worker.ShareStop(&run.Stop);
  LeadingDatabaseProgress progress(run.Exporter.ProgressTarget, run.Leading, run.ProgressMutex);
  worker.ProgressTarget = &progress;
  worker.Session.Initialize();
  {
    NotesThread notes_thread(worker.Session);
    for (;;) {
      size_t index = 0;
      LogBlock* block = nullptr;
      {
        std::lock_guard lock(run.Mutex);
        if (run.Next == run.Plan.size() || worker.ConsumeStop()) break;
        index = run.Next++;
        run.Blocks[index] = std::make_unique<LogBlock>();
        block = run.Blocks[index].get();
      }
      run.Changed.notify_all();
      progress.Follow(index);
      worker.Log().GatherInto(block);
      const DatabaseOutcome outcome = ConvertDatabase(worker, run.Plan[index]);
      worker.Log().GatherInto(nullptr);
      {
        std::lock_guard lock(run.Mutex);
        run.Outcomes[index] = outcome;
      }
      run.Changed.notify_all();
    }
  }
  worker.Session.Term();
  {
    std::lock_guard lock(run.Mutex);
    --run.WorkersLeft;
  }
  run.Changed.notify_all();
}

}  // namespace

RunTally ConvertInParallel(NsfExporter& exporter, const std::vector<PlannedDatabase>& plan,
                           unsigned workers) {
  SharedRun run(exporter, plan);
  const size_t count = std::clamp<size_t>(workers, 1, std::max<size_t>(plan.size(), 1));
  run.WorkersLeft = count;
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (size_t i = 0; i < count; ++i) threads.emplace_back(Work, std::ref(run));

  // The log follows the databases one after another: each one's gathered
  // lines are written when its turn comes, and its worker writes the rest
  // itself, so a database converted alone is never held in memory.
  RunTally tally;
  RunLog& log = exporter.Log();
  std::unique_lock lock(run.Mutex);
  for (size_t index = 0; index < plan.size(); ++index) {
    run.Changed.wait(lock, [&] { return run.Blocks[index] || run.WorkersLeft == 0; });
    if (!run.Blocks[index]) break;  // never begun: the run was stopped
    LogBlock& block = *run.Blocks[index];
    lock.unlock();
    // The database leads the progress line from here, its place in the
    // run told first.
    {
      std::lock_guard progress_lock(run.ProgressMutex);
      SendDatabaseBegun(exporter.ProgressTarget, index);
      run.Leading = index;
    }
    log.CatchUp(block);
    lock.lock();
    // A begun database always ends with an outcome before its worker does.
    run.Changed.wait(lock, [&] { return run.Outcomes[index].has_value(); });
    const DatabaseOutcome outcome = *run.Outcomes[index];
    run.Blocks[index].reset();
    lock.unlock();
    // A database is finished only with its log lines on disk.
    if (outcome.MarkedFinished && exporter.App().LogWriteFailed)
      RemoveFinishedMarker(plan[index].OutputFolder);
    tally.Add(outcome);
    lock.lock();
  }
  tally.DatabasesBegun = run.Next;
  lock.unlock();
  for (std::thread& thread : threads) thread.join();
  tally.Stopped = tally.Stopped || run.Stop;
  return tally;
}

}  // namespace engine
