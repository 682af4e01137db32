/*
 * Runs the whole-store check behind CheckStore. The store is opened, and if that works a Checker
 * walks it in four passes: pages, catalogue, views, then notes. Each damaged part adds one plain
 * sentence to the shared report, and the passes count what they read. Every pass catches LNError
 * itself, so an unreadable list, note, item or attachment becomes a problem line and the walk goes
 * on. On a store that is not Verifiable, the catalogue check and the view-entry checks are
 * skipped.
 */
#include "ln/store_check.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <unordered_set>

#include "ln/nsf_store.h"
#include "ln/store_checksum.h"

namespace ln {
namespace {

// At most this many complaints of SQLite's page check are reported; a
// badly damaged file would give thousands.
constexpr int kPageProblems = 20;

// Names a note for a problem line. For example, a document with note ID 1234 and form "Memo" gives
// "document 1234 (hex 4D2, UNID …, form "Memo")". Any class other than view or form is called a
// document, and the form part is dropped when the row has none.
std::string NoteName(const NoteRow& row) {
  std::string kind = row.NoteClass == kNoteClassView   ? "view note"
                     : row.NoteClass == kNoteClassForm ? "form"
                                                       : "document";
  // The note ID in decimal, as the run log gives it, and in hexadecimal, as
  // the problems report does.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(row.NoteId));
  std::string text =
      kind + " " + std::to_string(row.NoteId) + " (hex " + hex + ", UNID " + row.Unid.GetText();
  if (!row.Form.empty()) text += ", form \"" + row.Form + "\"";
  return text + ")";
}

class Checker {
 public:
  Checker(NsfStore& store, StoreCheckReport& report) : store_(store), report_(report) {}

  void CheckPages() {
    // Runs on every store, verifiable or not; at most kPageProblems complaints come back.
    for (const std::string& problem : store_.IntegrityProblems(kPageProblems))
      Add("the file's structure is damaged: " + problem);
  }

  void CheckCatalogue() {
    if (!store_.Verifiable()) return;
    // CheckCatalogue returns true when it finds damage.
    if (store_.CheckCatalogue())
      Add("the catalogue of views is damaged: a view, its checksum or a page of the views table is "
          "missing or unsound, so folders would be left out");
  }

  void CheckViews() {
    const std::vector<ViewRow>* views = nullptr;
    try {
      views = &store_.Views();
    } catch (const LNError& error) {
      Add(std::string("the list of views cannot be read: ") + error.what());
      return;
    }
    // Note IDs of the listed views, so the second pass can report view notes that the store holds
    // but the list lacks.
    std::unordered_set<NOTEID> listed;
    for (const ViewRow& view : *views) {
      listed.insert(view.NoteId);
      // Every listed view is counted, even when its entries cannot be checked.
      ++report_.Views;
      if (!store_.Verifiable()) continue;
      std::vector<ViewEntryRow> entries;
      // ReadCheckedEntries returns true when the view's row or entries are missing or fail their
      // checksum.
      if (store_.ReadCheckedEntries(view, &entries))
        Add("view \"" + view.Name + "\" (note " + std::to_string(view.NoteId) +
            ") is damaged: its row or its entries fail their checksum or are missing");
    }
    // A failure here keeps the problems the first pass already found.
    try {
      for (NOTEID id : store_.StoredViewIds())
        if (!listed.count(id))
          Add("view note " + std::to_string(id) +
              " is missing from the list of views: its row or its note is gone or unreadable");
    } catch (const LNError& error) {
      Add(std::string("the list of views cannot be read: ") + error.what());
    }
  }

  void CheckNotes() {
    std::vector<NOTEID> ids;
    try {
      ids = store_.StoredNoteIds();
    } catch (const LNError& error) {
      Add(std::string("the list of notes cannot be read: ") + error.what());
      return;
    }
    for (NOTEID id : ids) CheckNote(id);
  }

 private:
  void Add(std::string problem) { report_.Problems.push_back(std::move(problem)); }

  void CheckNote(NOTEID id) {
    // Counted before reading, so Documents includes notes that prove unreadable or damaged, and
    // notes ReadNote passes over.
    ++report_.Documents;
    NoteRow row;
    try {
      if (!store_.ReadNote(id, &row)) return;
    } catch (const LNError& error) {
      Add("note " + std::to_string(id) + " cannot be read: " + error.what());
      return;
    }
    if (row.Damage) {
      // A note class of 0 is none: the row itself is gone.
      Add(row.NoteClass == 0 ? "note " + std::to_string(id) +
                                   " is missing: its checksum is stored but its row is gone"
                             : NoteName(row) +
                                   " is damaged: its stored rows (the note, its items or its "
                                   "attachments) fail their checksum or are missing");
      // The items and attachments of a damaged note are not read one by one.
      return;
    }
    try {
      for (const ItemRow& item : store_.ReadItems(id)) CheckValue(row, item);
      // Attachments are read only when the note row says it has some.
      if (row.AttachmentCount > 0)
        for (const AttachmentRow& attachment : store_.ReadAttachments(id))
          CheckAttachment(row, attachment);
    } catch (const LNError& error) {
      // An error part way through ends this note with one line; problems added for earlier items
      // stay.
      Add(NoteName(row) + " cannot be read: " + error.what());
    }
  }

  void CheckValue(const NoteRow& note, const ItemRow& item) {
    ++report_.Values;
    try {
      const std::string blob = item.Inline ? std::string() : store_.ReadBlob(item.BlobId);
      const std::string_view value = item.Inline ? item.Value : std::string_view(blob);
      // A size mismatch counts as damage before any checksum is computed.
      if (value.size() != item.ValueSize) throw LNError(LNERR_DAMAGED_DATABASE);
      // Items without a stored checksum are checked for size only; the checksum covers the type
      // word and the bytes, as AddItem computes it.
      if (item.Checksum && *item.Checksum != ItemValueChecksum(item.Type, value))
        throw LNError(LNERR_CHECKSUM_MISMATCH);
    } catch (const LNError& error) {
      Add("item \"" + item.Name + "\" of " + NoteName(note) + " is damaged: " + error.what());
    }
  }

  void CheckAttachment(const NoteRow& note, const AttachmentRow& attachment) {
    ++report_.Attachments;
    try {
      // The content is read through and discarded: what counts is whether ReadAttachmentPieces
      // gets through it without an LNError.
      store_.ReadAttachmentPieces(attachment, [](const char*, size_t) {});
    } catch (const LNError& error) {
      Add("attachment \"" + attachment.Name + "\" of " + NoteName(note) +
          " is damaged: " + error.what());
    }
  }

  NsfStore& store_;
  StoreCheckReport& report_;
};

}  // namespace

StoreCheckReport CheckStore(const std::string& path) {
  StoreCheckReport report;
  std::shared_ptr<NsfStore> store;
  report.OpenStatus = NsfStore::Open(path, &store, false);
  // A nonzero status ends the check with every count at zero; Sound() is then false through
  // OpenStatus alone.
  if (report.OpenStatus) return report;
  report.Verifiable = store->Verifiable();
  Checker checker(*store, report);
  checker.CheckPages();
  checker.CheckCatalogue();
  checker.CheckViews();
  checker.CheckNotes();
  return report;
}

}  // namespace ln
