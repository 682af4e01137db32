/*
 * Builds the exporter with either the default record converter or a given one. It handles the stop
 * checks that may be shared between workers, restarts the Notes session, and opens and closes the
 * database. The folder work itself happens in the inline members of the header.
 */
#include "engine/nsf_exporter.h"

#include "engine/record_converter.h"
#include "sys/write_failure.h"

namespace engine {

NsfExporter::NsfExporter(app::CLotusNotesApp& app)
    : app_(app), log_(app), converter_(MakeRecordConverter(*this)) {}

NsfExporter::NsfExporter(app::CLotusNotesApp& app, std::unique_ptr<DocumentConverter> converter)
    : app_(app), log_(app), converter_(std::move(converter)) {}

NsfExporter::~NsfExporter() {
  Session.Term();
  CloseDatabase();
  PreviewItems.clear();
  Catalogue.clear();
}

bool NsfExporter::ConsumeStop() {
  // A full disk stops the run as the user's Stop does: no document after
  // it could be written.
  if (app_.ConsumeStop() || sys::DiskFullNoted()) {
    // The request is published to the shared flag, so workers that did not take it themselves see
    // it on their next check.
    if (shared_stop_) *shared_stop_ = true;
    return true;
  }
  return shared_stop_ && *shared_stop_;
}

void NsfExporter::RestartSession() {
  Session.Term();
  Session.Initialize();
}

int NsfExporter::OpenDatabase(const std::string& path, const std::string& server,
                              LNSTATUS* status) {
  CloseDatabase();
  // The path is kept even when the open fails, so DatabasePath names the database that was last
  // tried.
  database_path_ = path;
  LNSTATUS rc = Session.GetDatabase(LNString(path), &Database, LNString(server));
  // The database is opened only when GetDatabase succeeded, and the first failing status is the
  // one reported.
  if (rc == LNNOERROR) rc = Database.Open(0);
  if (status) *status = rc;
  return rc == LNNOERROR ? 1 : 0;
}

void NsfExporter::CloseDatabase() {
  if (Database.IsOpen()) Database.Close();
}

}  // namespace engine
