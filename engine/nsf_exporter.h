// The exporter: the one object through which a job touches Notes. It owns
// the Notes session, the open database, the folder catalogue and the
// readers and writers with their current records, carries the folder
// export, and hands the open database to the catalogue and the listing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"
#include "engine/document_kinds.h"
#include "engine/folder_catalogue.h"
#include "engine/folder_export.h"
#include "engine/folder_listing.h"
#include "engine/run_flag.h"
#include "engine/run_log.h"
#include "ln/ln.h"
#include "sys/message_target.h"

namespace engine {

class NsfExporter {
 public:
  // Converts documents with the system's readers and writers.
  explicit NsfExporter(app::CLotusNotesApp& app);
  // Converts documents with `converter` instead.
  NsfExporter(app::CLotusNotesApp& app, std::unique_ptr<DocumentConverter> converter);
  // Ends the session, closes the database, empties the rows and the
  // catalogue, then lets the records go.
  ~NsfExporter();
  NsfExporter(const NsfExporter&) = delete;
  NsfExporter& operator=(const NsfExporter&) = delete;

  LNNotesSession Session;
  LNDatabase Database;
  // The settings of the current job, taken when it starts.
  app::ConversionSettings Settings;
  // The output folder of the database being converted, ending in "/": the
  // root of its Maildir tree when mails go to a Maildir.
  std::string OutputFolder;
  sys::MessageTarget* ProgressTarget = nullptr;
  std::vector<FolderEntry> Catalogue;
  std::vector<PreviewItem> PreviewItems;

  app::CLotusNotesApp& App() { return app_; }
  RunLog& Log() { return log_; }

  // The stop request as this exporter's job sees it. With `shared` set
  // (several workers converting one run), the first worker that takes the
  // application's stop request sets it, so every worker ends after its
  // current document rather than only the one that happened to look first.
  void ShareStop(std::atomic<bool>* shared) { shared_stop_ = shared; }
  // True, and the request is taken, when a stop was asked for.
  bool ConsumeStop();

  // The job this exporter works for: its stop request, which the preview
  // and its catalogue read to end early, and its run flag, which the work
  // lowers before its closing message box. Both may be null (no job).
  void JoinJob(const std::atomic<bool>* stop_request, RunFlag* run_flag) {
    stop_request_ = stop_request;
    run_flag_ = run_flag;
  }
  bool StopRequested() const { return stop_request_ && *stop_request_; }
  // The job's work is done; what follows is its closing message.
  void EndWork() {
    if (run_flag_) run_flag_->Lower();
  }

  // Start of a job: ends the session and initialises it again.
  void RestartSession();

  // Opens the database at `path` on `server` ("" for a local file); 1 on
  // success, 0 when it cannot be opened. Raises LNError for a Notes error.
  // `status` (optional) receives the reason.
  int OpenDatabase(const std::string& path, const std::string& server, LNSTATUS* status = nullptr);
  void CloseDatabase();
  // The path the open (or last opened) database was opened with.
  const std::string& DatabasePath() const { return database_path_; }

  // The views and folders of the open database that are exported (see
  // FolderCatalogue), with its progress shown on ProgressTarget.
  using CatalogueFor = FolderCatalogue::For;
  std::vector<FolderEntry> BuildFolderCatalogue(CatalogueFor use) {
    FolderCatalogue catalogue(Database, Settings, stop_request_, ProgressTarget);
    std::vector<FolderEntry> entries = catalogue.Build(use);
    CatalogueError = catalogue.Error();
    return entries;
  }
  // The Notes error that ended the last catalogue before its end;
  // LNNOERROR when it was read whole.
  LNSTATUS CatalogueError = LNNOERROR;

  // Converts one view or folder into files in `folder_path` (see
  // FolderExport), asking ConsumeStop before each entry.
  int ExportFolder(const std::string& folder_path, NOTEID note_id, std::uint8_t mbox_mode,
                   FolderCounts* counts = nullptr) {
    FolderExport folder(
        Database, Settings, log_, *converter_, [this] { return ConsumeStop(); }, app_,
        ProgressTarget);
    return folder.Run(folder_path, note_id, mbox_mode, counts);
  }

  // The rows of one folder, for the preview list.
  std::vector<PreviewItem> ListFolderItems(NOTEID note_id) {
    return FolderListing(Database, Settings, app_, ProgressTarget).Rows(note_id);
  }

 private:
  app::CLotusNotesApp& app_;
  std::string database_path_;
  RunLog log_;
  std::unique_ptr<DocumentConverter> converter_;
  std::atomic<bool>* shared_stop_ = nullptr;
  const std::atomic<bool>* stop_request_ = nullptr;
  RunFlag* run_flag_ = nullptr;
};

// Keeps a worker thread's Notes session for the life of the object.
class NotesThread {
 public:
  explicit NotesThread(LNNotesSession& session) : session_(session) { session_.InitThread(); }
  ~NotesThread() { session_.TermThread(); }
  NotesThread(const NotesThread&) = delete;
  NotesThread& operator=(const NotesThread&) = delete;

 private:
  LNNotesSession& session_;
};

}  // namespace engine
