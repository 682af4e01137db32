// The folder export: one Notes view or folder of an open database into files
// in one output directory, through the exporter's converter and run log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/lotus_notes_app.h"
#include "engine/document_kinds.h"
#include "engine/run_log.h"
#include "ln/ln.h"
#include "sys/message_target.h"

namespace engine {

// What a folder export counted.
struct FolderCounts {
  std::uint64_t Found = 0;
  std::uint64_t Written = 0;
};

class FolderExport {
 public:
  // `stop` answers, and takes, the job's stop request; it is asked before
  // each entry. Each entry's outcome is counted in `app`'s document counts;
  // the folder's progress is shown on `progress`.
  FolderExport(LNDatabase& database, const app::ConversionSettings& settings, RunLog& log,
               DocumentConverter& converter, std::function<bool()> stop, app::CLotusNotesApp& app,
               sys::MessageTarget* progress)
      : database_(database),
        settings_(settings),
        log_(log),
        converter_(converter),
        stop_(std::move(stop)),
        app_(app),
        progress_(progress) {}

  // Converts the view or folder with note ID `note_id` into files in
  // `folder_path` (ending in "/"), mail into one MBOX file when `mbox_mode`
  // is 1; 0 when the user stopped the run during it, 1 otherwise. `counts`
  // (optional) receives what was found and written.
  int Run(const std::string& folder_path, NOTEID note_id, std::uint8_t mbox_mode,
          FolderCounts* counts = nullptr);

 private:
  // What the folder export decided about one view entry.
  struct Admission {
    enum { NotOpened, FilteredOut, UnknownForm, Admitted } Verdict = NotOpened;
    DocumentKind Kind = DocumentKind::Unknown;
    NOTEID NoteId = 0;
    // The entry's document, left open by the admission (also when it is not
    // converted: the problems report reads its subject from it), so that
    // the note is opened once on its way to the output.
    LNDocument Document;
  };
  // The subject of an open document, for the problems report; "" when it
  // cannot be read.
  static std::string SubjectOf(const LNDocument& document);
  // Opens the folder's view, logging and counting why it cannot be.
  bool OpenFolderView(NOTEID note_id, LNViewFolder& view);
  // Opens the entry's document, logs its note ID and form, and decides
  // whether it is converted.
  Admission AdmitDocument(LNVFEntry& entry);
  // The output file of a document from the name its record gives; logs
  // "Processing email: " with the name.
  OutputChoice NameOutput(const std::string& folder_path, DocumentKind kind, std::uint64_t index,
                          const std::string& output_name);
  // Ends the folder's output; logs and counts an MBOX file that could not
  // be completed.
  void EndFolderOutput(const std::string& folder_path);

  LNDatabase& database_;
  const app::ConversionSettings& settings_;
  RunLog& log_;
  DocumentConverter& converter_;
  std::function<bool()> stop_;
  app::CLotusNotesApp& app_;
  sys::MessageTarget* progress_;
};

}  // namespace engine
