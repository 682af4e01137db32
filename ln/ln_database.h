// Databases, their views and folders, and the entries of a view.
//
// An LNDatabase is bound to a file by LNNotesSession::GetDatabase and then
// opened. The file must be an NSF store (docs/nsf-store.md); it is only
// ever read. Anything else fails to open with a status whose text says what
// the file is.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ln/ln_ids.h"
#include "ln/ln_note.h"
#include "ln/ln_status.h"
#include "ln/ln_string.h"

struct LNDatabaseData;
struct LNViewData;

// An open database, for code that is handed handles instead of objects.
// Null when the database is not open.
using DBHANDLE = LNDatabaseData*;

// One entry of a view: a document, or an entry not bound to any document.
class LNVFEntry {
 public:
  LNVFEntry() = default;
  LNVFEntry(std::shared_ptr<LNDatabaseData> database, NOTEID note_id, bool unread)
      : database_(std::move(database)), note_id_(note_id), unread_(unread) {}

  // True for an entry not bound to a document.
  bool IsNull() const { return note_id_ == 0; }
  bool IsUnread() const { return unread_; }
  // The note ID of the entry's document; 0 for a null entry.
  NOTEID GetNoteID() const { return note_id_; }
  // Binds `document` to the entry's document (not opened). Returns
  // LNERR_NULL_ENTRY for a null entry.
  LNSTATUS GetDocument(LNDocument* document) const;

 private:
  std::shared_ptr<LNDatabaseData> database_;
  NOTEID note_id_ = 0;
  bool unread_ = false;
};

// A view or folder. Its name, type, folder flag and note ID are known as
// soon as it is bound; its entries need it open.
class LNViewFolder {
 public:
  LNViewFolder() = default;

  bool IsNull() const { return !data_; }
  // Opens the view (`options` is accepted and has no effect). Returns
  // LNERR_NULL_OBJECT for a null view, LNERR_VIEW_CANNOT_OPEN for a view
  // that cannot be opened, LNERR_SESSION_NOT_INITIALIZED or
  // LNERR_THREAD_NOT_INITIALIZED without a Notes session for this thread.
  LNSTATUS Open(LNINT options = 0);
  LNSTATUS Close();
  bool IsOpen() const { return open_; }

  // These raise LNError(LNERR_NULL_OBJECT) on a null view.
  LNString GetName() const;
  // The view type code (0 for an ordinary view).
  LNINT GetType() const;
  bool IsFolder() const;
  NOTEID GetNoteID() const;
  LNUniversalID GetUniversalID() const;

  // These raise LNError(LNERR_VIEW_NOT_OPEN) unless the view is open.
  LNINT GetEntryCount() const;
  // Entry `index` (0-based). Raises LNError(LNERR_INDEX_OUT_OF_RANGE)
  // outside 0 .. GetEntryCount()-1 and LNError(LNERR_ENTRY_CANNOT_READ) for
  // an entry that cannot be taken.
  LNVFEntry operator[](LNINT index) const;

  void Bind(std::shared_ptr<const LNViewData> data) {
    data_ = std::move(data);
    open_ = false;
  }

 private:
  const LNViewData& Checked() const;

  std::shared_ptr<const LNViewData> data_;
  bool open_ = false;
};

// Every view and folder of a database, in the database's order.
class LNViewFolderArray {
 public:
  LNINT GetCount() const { return static_cast<LNINT>(views_.size()); }
  // Raises LNError(LNERR_INDEX_OUT_OF_RANGE) outside 0 .. GetCount()-1.
  LNViewFolder operator[](LNINT index) const;
  void Assign(std::vector<LNViewFolder> views) { views_ = std::move(views); }

 private:
  std::vector<LNViewFolder> views_;
};

class LNDatabase {
 public:
  LNDatabase() = default;
  // A new object on the open database behind `handle` (unbound for null).
  explicit LNDatabase(DBHANDLE handle);

  // Opens the file the database is bound to (`options` is accepted and has
  // no effect); returns 0 or the status that says why it cannot:
  // LNERR_FILE_NOT_FOUND, LNERR_FILE_NO_ACCESS, LNERR_FILE_IS_DIRECTORY,
  // LNERR_NOT_A_FILE, LNERR_FILE_EMPTY, LNERR_FILE_READ,
  // LNERR_DOMINO_DATABASE (a genuine Domino database, starting with the
  // bytes 1A 00), LNERR_NOT_A_DATABASE, LNERR_FOREIGN_SQLITE,
  // LNERR_DAMAGED_DATABASE, LNERR_UNKNOWN_VERSION,
  // LNERR_SERVER_NOT_AVAILABLE (a server name was given), LNERR_NULL_OBJECT
  // (not bound), LNERR_SESSION_NOT_INITIALIZED,
  // LNERR_THREAD_NOT_INITIALIZED. The cost does not depend on the number of
  // documents: only the file's header and the database's own row are read.
  LNSTATUS Open(LNINT options = 0);
  LNSTATUS Close();
  bool IsOpen() const;
  // Whether the open store keeps checksums over each document's and each
  // view's rows; one built before stores kept them is read unverified.
  bool IsVerifiable() const;

  // These raise LNError(LNERR_DATABASE_NOT_OPEN) unless the database is
  // open.
  LNString GetTitle() const;
  LNReplicaID GetReplicaID() const;
  // Every view, and every folder too unless `include_folders` is false.
  LNSTATUS GetViewFolders(LNViewFolderArray* views, bool include_folders = true) const;
  // Binds `view` (not opened) to the view or folder with that note ID or
  // that name (exact comparison). Returns LNERR_VIEW_NOT_FOUND, leaving
  // `view` null, when there is none.
  LNSTATUS GetViewFolder(NOTEID note_id, LNViewFolder* view) const;
  LNSTATUS GetViewFolder(const LNString& name, LNViewFolder* view) const;
  bool ViewFolderExists(const LNString& name) const;
  // Binds `document` (not opened) to the document with that note ID.
  // Returns LNERR_NOTE_NOT_FOUND, leaving `document` null, when the
  // database has no document of that note ID.
  LNSTATUS GetDocument(NOTEID note_id, LNDocument* document) const;
  // The same for the document with that universal ID.
  LNSTATUS GetDocument(const LNUniversalID& unid, LNDocument* document) const;
  // The note IDs of every document of the form named `form`, in note ID
  // order (a formula search for Form = "name").
  std::vector<NOTEID> GetDocumentsOfForm(const LNString& form) const;

  // The handle of the open database, null when it is not open.
  DBHANDLE GetDatabaseHandle() const;

  // For the LN classes.
  void Bind(std::shared_ptr<LNDatabaseData> data) { data_ = std::move(data); }
  const std::shared_ptr<LNDatabaseData>& Data() const { return data_; }

 private:
  const LNDatabaseData& Checked() const;

  std::shared_ptr<LNDatabaseData> data_;
};

// The Notes session. Initialize makes the calling thread ready; every other
// thread that opens databases, views or notes calls InitThread first and
// TermThread last.
class LNNotesSession {
 public:
  LNNotesSession() = default;
  LNNotesSession(const LNNotesSession&) = delete;
  LNNotesSession& operator=(const LNNotesSession&) = delete;
  // Terminates the session when it is still initialised.
  ~LNNotesSession();

  // Starts the session (Notes API version 800); the calling thread is
  // ready while the session lives. A second call does nothing.
  LNSTATUS Initialize();
  // Ends the session. Objects already bound keep working until closed; new
  // opens need a session again.
  LNSTATUS Term();
  bool IsInitialized() const { return initialized_; }

  // Makes the calling thread ready (calls nest); TermThread undoes one
  // InitThread and returns LNERR_THREAD_NOT_INITIALIZED when there is none.
  LNSTATUS InitThread();
  LNSTATUS TermThread();

  // Binds `database` (not opened) to the file at `path` (a local path in
  // the system's text) on `server` ("" for a local file). Returns
  // LNERR_SESSION_NOT_INITIALIZED before Initialize.
  LNSTATUS GetDatabase(const LNString& path, LNDatabase* database,
                       const LNString& server = "") const;

 private:
  bool initialized_ = false;
  std::thread::id initializing_thread_;
};
