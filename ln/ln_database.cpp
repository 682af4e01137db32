/*
 * Keeps a process-wide count of live sessions and of the threads that started them, and uses it to
 * gate Open on databases and views. GetDatabase only binds a shared LNDatabaseData holding the
 * path and server; Open fills its Store, and entries made later share that same data. Views and
 * documents copy their own reference to the store, so LNDatabase::Close affects them differently
 * from entries. Views in a verifiable store read and check all their entries once, on their first
 * Open.
 */
#include "ln/ln_database.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ln/ln_internal.h"

// --- Sessions and threads -----------------------------------------------

namespace {

// Which threads may open databases, views and notes: those that started a
// session that is still initialised, and those inside InitThread/TermThread.
struct SessionRegistry {
  std::mutex mutex;
  int live_sessions = 0;
  // Per thread, the number of initialised sessions it started; the entry is erased when that count
  // returns to zero.
  std::map<std::thread::id, int> session_threads;
};

// Never destroyed: sessions that are static objects themselves end after
// every function-local static is gone.
SessionRegistry& Registry() {
  static SessionRegistry* registry = new SessionRegistry;
  return *registry;
}

// Nesting depth of InitThread calls on this thread; every thread starts at zero.
thread_local int thread_depth = 0;

}  // namespace

namespace ln {

LNSTATUS ThreadReadyStatus() {
  SessionRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  if (r.live_sessions == 0) return LNERR_SESSION_NOT_INITIALIZED;
  // live_sessions is checked first, so once every session has ended, InitThread alone no longer
  // makes a thread ready.
  if (thread_depth > 0 || r.session_threads.count(std::this_thread::get_id())) return LNNOERROR;
  return LNERR_THREAD_NOT_INITIALIZED;
}

}  // namespace ln

LNNotesSession::~LNNotesSession() { Term(); }

LNSTATUS LNNotesSession::Initialize() {
  // A second Initialize on the same object does not count again, so one Term balances it.
  if (initialized_) return LNNOERROR;
  SessionRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  ++r.live_sessions;
  // Term removes this recorded thread's entry, not the entry of the thread that calls Term.
  initializing_thread_ = std::this_thread::get_id();
  ++r.session_threads[initializing_thread_];
  initialized_ = true;
  return LNNOERROR;
}

LNSTATUS LNNotesSession::Term() {
  if (!initialized_) return LNNOERROR;
  SessionRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  --r.live_sessions;
  auto it = r.session_threads.find(initializing_thread_);
  // Two sessions started on one thread give it a count of 2; it stays ready until both have
  // terminated.
  if (it != r.session_threads.end() && --it->second == 0) r.session_threads.erase(it);
  initialized_ = false;
  return LNNOERROR;
}

LNSTATUS LNNotesSession::InitThread() {
  // InitThread needs no session; readiness is checked only when something is opened.
  ++thread_depth;
  return LNNOERROR;
}

LNSTATUS LNNotesSession::TermThread() {
  if (thread_depth == 0) return LNERR_THREAD_NOT_INITIALIZED;
  --thread_depth;
  return LNNOERROR;
}

LNSTATUS LNNotesSession::GetDatabase(const LNString& path, LNDatabase* database,
                                     const LNString& server) const {
  // Binding needs an initialised session but not a ready thread; only Open checks the thread.
  if (!initialized_) return LNERR_SESSION_NOT_INITIALIZED;
  if (!database) return LNERR_NULL_OBJECT;
  auto data = std::make_shared<LNDatabaseData>();
  data->Path = path.str();
  data->Server = server.str();
  database->Bind(std::move(data));
  return LNNOERROR;
}

// --- Databases ----------------------------------------------------------

LNDatabase::LNDatabase(DBHANDLE handle) {
  // shared_from_this makes the new object share ownership of the handle's data, so both objects
  // see the same Store.
  if (handle) data_ = handle->shared_from_this();
}

LNSTATUS LNDatabase::Open(LNINT /*options*/) {
  if (!data_) return LNERR_NULL_OBJECT;
  // An already open database returns success without the thread check, even after its session
  // ended.
  if (data_->Store) return LNNOERROR;
  if (LNSTATUS status = ln::ThreadReadyStatus()) return status;
  // A server name fails before the file is touched.
  if (!data_->Server.empty()) return LNERR_SERVER_NOT_AVAILABLE;
  return ln::NsfStore::Open(data_->Path, &data_->Store);
}

LNSTATUS LNDatabase::Close() {
  // Resets the store in the shared data: every LNDatabase and LNVFEntry on that data then sees the
  // database closed.
  if (data_) data_->Store.reset();
  return LNNOERROR;
}

bool LNDatabase::IsOpen() const { return data_ && data_->Store; }

bool LNDatabase::IsVerifiable() const { return Checked().Store->Verifiable(); }

const LNDatabaseData& LNDatabase::Checked() const {
  if (!data_ || !data_->Store) throw LNError(LNERR_DATABASE_NOT_OPEN);
  return *data_;
}

LNString LNDatabase::GetTitle() const { return LNString(Checked().Store->Info().Title); }

LNReplicaID LNDatabase::GetReplicaID() const { return Checked().Store->Info().Replica; }

namespace {

LNViewFolder MakeView(const std::shared_ptr<LNDatabaseData>& database, const ln::ViewRow& row) {
  auto data = std::make_shared<LNViewData>();
  data->Database = database;
  // The view keeps its own reference to the store and a copy of the row, so it stays usable after
  // the database's Store is reset.
  data->Store = database->Store;
  data->Row = row;
  LNViewFolder view;
  view.Bind(std::move(data));
  return view;
}

}  // namespace

LNSTATUS LNDatabase::GetViewFolders(LNViewFolderArray* views, bool include_folders) const {
  const LNDatabaseData& data = Checked();
  std::vector<LNViewFolder> out;
  for (const ln::ViewRow& row : data.Store->Views())
    if (include_folders || !row.Folder) out.push_back(MakeView(data_, row));
  // A null views pointer still runs the lookup and returns success.
  if (views) views->Assign(std::move(out));
  return LNNOERROR;
}

LNSTATUS LNDatabase::GetViewFolder(NOTEID note_id, LNViewFolder* view) const {
  const LNDatabaseData& data = Checked();
  for (const ln::ViewRow& row : data.Store->Views())
    if (row.NoteId == note_id) {
      if (view) *view = MakeView(data_, row);
      return LNNOERROR;
    }
  // On failure the view is unbound rather than left as it was.
  if (view) view->Bind(nullptr);
  return LNERR_VIEW_NOT_FOUND;
}

LNSTATUS LNDatabase::GetViewFolder(const LNString& name, LNViewFolder* view) const {
  const LNDatabaseData& data = Checked();
  for (const ln::ViewRow& row : data.Store->Views())
    if (row.Name == name.str()) {
      if (view) *view = MakeView(data_, row);
      return LNNOERROR;
    }
  if (view) view->Bind(nullptr);
  return LNERR_VIEW_NOT_FOUND;
}

bool LNDatabase::ViewFolderExists(const LNString& name) const {
  const LNDatabaseData& data = Checked();
  const auto& views = data.Store->Views();
  return std::any_of(views.begin(), views.end(),
                     [&](const ln::ViewRow& row) { return row.Name == name.str(); });
}

LNSTATUS LNDatabase::GetDocument(NOTEID note_id, LNDocument* document) const {
  const LNDatabaseData& data = Checked();
  // Counts every lookup, whether or not a document is found.
  ++data.DocumentsFetched;
  auto note = std::make_shared<LNNoteData>();
  note->Store = data.Store;
  // A note that failed its check is handed over whatever its class says:
  // its readers then raise the damage, naming the document.
  if (!data.Store->ReadNote(note_id, &note->Row) ||
      (note->Row.NoteClass != ln::kNoteClassDocument && !note->Row.Damage)) {
    // Not found when ReadNote fails, or when the note is of another class and its Damage is clear.
    if (document) document->Bind(nullptr);
    return LNERR_NOTE_NOT_FOUND;
  }
  if (document) document->Bind(std::move(note));
  return LNNOERROR;
}

LNSTATUS LNDatabase::GetDocument(const LNUniversalID& unid, LNDocument* document) const {
  const LNDatabaseData& data = Checked();
  NOTEID note_id = 0;
  if (!data.Store->FindNote(unid, &note_id)) {
    if (document) document->Bind(nullptr);
    return LNERR_NOTE_NOT_FOUND;
  }
  // Goes through the note-ID form, so the counter and the class check apply there.
  return GetDocument(note_id, document);
}

std::vector<NOTEID> LNDatabase::GetDocumentsOfForm(const LNString& form) const {
  return Checked().Store->FindDocumentsOfForm(form.str());
}

DBHANDLE LNDatabase::GetDatabaseHandle() const { return IsOpen() ? data_.get() : nullptr; }

// --- Views --------------------------------------------------------------

LNViewFolder LNViewFolderArray::operator[](LNINT index) const {
  if (index < 0 || static_cast<size_t>(index) >= views_.size())
    throw LNError(LNERR_INDEX_OUT_OF_RANGE);
  return views_[index];
}

const LNViewData& LNViewFolder::Checked() const {
  if (!data_) throw LNError(LNERR_NULL_OBJECT);
  return *data_;
}

LNSTATUS LNViewFolder::Open(LNINT /*options*/) {
  if (!data_) return LNERR_NULL_OBJECT;
  if (open_) return LNNOERROR;
  if (LNSTATUS status = ln::ThreadReadyStatus()) return status;
  // In a verifiable store the view's rows are read and checked once, here,
  // before anything of its row is trusted.
  if (data_->Store->Verifiable() && !data_->EntriesChecked) {
    // A failed check returns its status and leaves EntriesChecked false, so the next Open reads
    // and checks again.
    if (LNSTATUS status = data_->Store->ReadCheckedEntries(data_->Row, &data_->Entries))
      return status;
    data_->EntriesChecked = true;
  }
  // FaultOpen is tested after the check, so a verifiable view's rows are checked even when it then
  // refuses to open.
  if (data_->Row.FaultOpen) return LNERR_VIEW_CANNOT_OPEN;
  open_ = true;
  return LNNOERROR;
}

LNSTATUS LNViewFolder::Close() {
  // Only the open flag is cleared; the checked entries stay for the next Open.
  open_ = false;
  return LNNOERROR;
}

LNString LNViewFolder::GetName() const { return LNString(Checked().Row.Name); }

LNINT LNViewFolder::GetType() const { return Checked().Row.Type; }

bool LNViewFolder::IsFolder() const { return Checked().Row.Folder; }

NOTEID LNViewFolder::GetNoteID() const { return Checked().Row.NoteId; }

LNUniversalID LNViewFolder::GetUniversalID() const { return Checked().Row.Unid; }

LNINT LNViewFolder::GetEntryCount() const {
  const LNViewData& data = Checked();
  if (!open_) throw LNError(LNERR_VIEW_NOT_OPEN);
  return data.Row.EntryCount;
}

LNVFEntry LNViewFolder::operator[](LNINT index) const {
  const LNViewData& data = Checked();
  if (!open_) throw LNError(LNERR_VIEW_NOT_OPEN);
  if (index < 0 || index >= data.Row.EntryCount) throw LNError(LNERR_INDEX_OUT_OF_RANGE);
  // FaultEntry raises for that one index before either source is read.
  if (index == data.Row.FaultEntry) throw LNError(LNERR_ENTRY_CANNOT_READ);
  if (data.EntriesChecked) {
    const ln::ViewEntryRow& checked = data.Entries[static_cast<size_t>(index)];
    return LNVFEntry(data.Database, checked.NoteId, checked.Unread);
  }
  NOTEID note_id = 0;
  bool unread = false;
  // Without checked entries, each access reads the store again, and a failed read is reported as
  // damage.
  if (!data.Store->ReadViewEntry(data.Row.NoteId, index, &note_id, &unread))
    throw LNError(LNERR_DAMAGED_DATABASE);
  return LNVFEntry(data.Database, note_id, unread);
}

LNSTATUS LNVFEntry::GetDocument(LNDocument* document) const {
  // The null check comes first, so a null entry reports LNERR_NULL_ENTRY even after the database
  // is closed.
  if (note_id_ == 0) {
    if (document) document->Bind(nullptr);
    return LNERR_NULL_ENTRY;
  }
  if (!database_ || !database_->Store) throw LNError(LNERR_DATABASE_NOT_OPEN);
  LNDatabase database;
  // A temporary LNDatabase on the entry's shared data reuses GetDocument, with its counter and
  // class check.
  database.Bind(database_);
  return database.GetDocument(note_id_, document);
}
