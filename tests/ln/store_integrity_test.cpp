// Damage to a store's rows (a note's row, an item's name, a deleted item,
// an attachment's name, a view's entry), to a page of the views index or to
// the file's length: each fails exactly the document or view it touched,
// or the open, and the full check names it. A store built before stores
// kept checksums over their rows is read unverified.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ln/ln.h"
#include "ln/store_builder.h"
#include "ln/store_check.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The note IDs the builder assigns to documents "a" and "b". 0x8FA is 2298 and 0x8FE is 2302,
// which are the note_id values the SQL in the damage cases targets.
constexpr NOTEID kFirst = 0x8FA, kSecond = 0x8FE;

// Document "a" is listed only in ($Inbox). Document "b" is listed in both folders and holds the
// one attachment. So damage to Projects or to the attachment can touch only "b".
const char kDescription[] = R"json({"documents": [
    {"key": "a", "form": "Memo", "items": {"Subject": "First", "From": "CN=Ann Lee/O=Corp"}},
    {"key": "b", "form": "Memo", "items": {"Subject": "Second", "From": "CN=Ann Lee/O=Corp"},
     "attachments": [{"name": "report.txt", "text": "CONTENT"}]}],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["a", "b"]},
            {"name": "Projects", "folder": true, "entries": ["b"]}]})json";

// Runs statements on the store file straight through SQLite, outside the LN classes, so a case can
// change rows without the store's own code seeing it. A failing open stops the helper. A failing
// statement is reported with SQLite's message, and the connection is still closed.
void Execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Returns the first column of the first row. It returns -1 when the open or the prepare fails, or
// when the step yields no row. Finalize and close run in every case.
int64_t QueryInt(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  int64_t value = -1;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

// The page of the index that orders the views, its cell count set to 0:
// two bytes that leave a store SQLite opens and reads as having no views.
void EmptyViewsIndexPage(const std::string& path) {
  // SQLite names the index it creates for a table's first UNIQUE or PRIMARY KEY constraint
  // sqlite_autoindex_<table>_1. rootpage is its 1-based page number.
  const int64_t page =
      QueryInt(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_views_1'");
  const int64_t page_size = QueryInt(path, "PRAGMA page_size");
  // Page 1 carries the 100-byte file header in front of its page header, so the offsets below hold
  // only for later pages.
  ASSERT_GT(page, 1);
  std::string bytes = ReadFileBytes(path);
  // Byte offset of the page's start. For example, page 5 with 4096-byte pages starts at 16384.
  // Bytes 3 and 4 of a b-tree page header hold its big-endian cell count.
  const size_t at = static_cast<size_t>((page - 1) * page_size);
  bytes[at + 3] = 0;
  bytes[at + 4] = 0;
  WriteFileBytes(path, bytes);
}

// Keeps the first half of the file. This case expects the open itself to fail, and the report to
// carry that status rather than a named problem.
void Truncate(const std::string& path) {
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

// One kind of damage and what it must break. When named is null, the test checks the report's
// OpenStatus instead of searching the problem texts.
struct DamageCase {
  const char* what;
  std::function<void(const std::string&)> damage;
  NOTEID note;       // the document that fails, or 0
  const char* view;  // the view that fails, or nullptr
  bool open_fails;
  const char* named;  // what the full check's report names
};

// gtest calls this to print a case in failure messages, so it shows the label instead of the
// struct's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

// The row cases change data through SQL only and leave the checksum tables as built. The mismatch
// between rows and checksums is what must fail the one document or view.
const DamageCase kCases[] = {
    {"note row",
     [](const std::string& p) {
       Execute(p, "UPDATE notes SET form = 'Memx' WHERE note_id = 2298");
     },
     kFirst, nullptr, false, "document 2298"},
    {"note row deleted",
     [](const std::string& p) { Execute(p, "DELETE FROM notes WHERE note_id = 2302"); }, kSecond,
     nullptr, false, "note 2302 is missing"},
    {"item name",
     [](const std::string& p) {
       // Renames only the item with seq 0 of document 2298. No other row of that note changes.
       Execute(p, "UPDATE items SET name = 'Subjekt' WHERE note_id = 2298 AND seq = 0");
     },
     kFirst, nullptr, false, "document 2298"},
    {"item row deleted",
     [](const std::string& p) {
       // Removes a single item row of document 2302. The missing row must fail the document, not
       // just the item.
       Execute(p, "DELETE FROM items WHERE note_id = 2302 AND name = 'From'");
     },
     kSecond, nullptr, false, "document 2302"},
    {"attachment name",
     [](const std::string& p) {
       Execute(p, "UPDATE attachments SET name = 'report.exe' WHERE note_id = 2302");
     },
     kSecond, nullptr, false, "document 2302"},
    {"view entry",
     [](const std::string& p) {
       // view_id is the view's note ID, looked up by name. Only the entry at position 1 of
       // ($Inbox) gains the unread mark.
       Execute(p,
               "UPDATE view_entries SET unread = 1 WHERE position = 1 AND view_id = "
               "(SELECT note_id FROM views WHERE name = '($Inbox)')");
     },
     0, "($Inbox)", false, "view \"($Inbox)\""},
    {"view entry deleted",
     [](const std::string& p) {
       // Removes every entry of Projects. That view lists only document b, yet only the view may
       // fail; b must still read whole.
       Execute(p,
               "DELETE FROM view_entries WHERE view_id = (SELECT note_id FROM views WHERE name = "
               "'Projects')");
     },
     0, "Projects", false, "view \"Projects\""},
    {"views index page", EmptyViewsIndexPage, 0, nullptr, true, "catalogue of views is damaged"},
    {"truncated file", Truncate, 0, nullptr, true, nullptr},
};

// Each test, and each damage parameter, gets a newly built store in its own scratch folder.
class StoreIntegrity : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Initialize(), LNNOERROR);
    ln::BuildStoreFromText(kDescription, path_);
  }

  // The status of reading the subject of a document.
  LNSTATUS ReadSubject(LNDatabase& db, NOTEID id) {
    // Folds two ways of reporting into one status. Lookup and open failures come back as return
    // values. Damage met while reading the Subject item or the attachments is thrown as LNError
    // and returned as its status.
    try {
      LNDocument doc;
      if (LNSTATUS status = db.GetDocument(id, &doc)) return status;
      if (LNSTATUS status = doc.Open()) return status;
      LNText subject;
      // The return values of GetItem and GetAttachments are ignored here. Only a thrown error
      // counts as damage.
      doc.GetItem("Subject", &subject);
      LNAttachmentArray attachments;
      doc.GetAttachments(&attachments);
      return LNNOERROR;
    } catch (const LNError& error) {
      return error.GetStatus();
    }
  }

  testing_support::ScratchDir dir_;
  // Members are built in declaration order, so dir_ exists before this initializer uses it.
  std::string path_ = dir_ / "store.nsf";
  LNNotesSession session_;
};

TEST_P(StoreIntegrity, TheDamagedPartFailsAndIsNamed) {
  const DamageCase& c = GetParam();
  // The damage is done before any LN handle has the file open.
  c.damage(path_);
  LNDatabase db;
  ASSERT_EQ(session_.GetDatabase(path_, &db), LNNOERROR);
  const LNSTATUS opened = db.Open();
  // When the open fails, there is no database to read documents or views from. Only the open's
  // status and the report are checked.
  if (c.open_fails) {
    EXPECT_EQ(opened, LNERR_DAMAGED_DATABASE);
  } else {
    ASSERT_EQ(opened, LNNOERROR);
    // Row damage leaves the checksum tables in place, so the store must still count as verifiable.
    // AStoreWithoutRowChecksumsIsReadUnverified shows the opposite case.
    EXPECT_TRUE(db.IsVerifiable());
    for (NOTEID id : {kFirst, kSecond})
      EXPECT_EQ(ReadSubject(db, id), id == c.note ? LNERR_NOTE_DAMAGED : LNNOERROR) << id;
    LNViewFolderArray views;
    ASSERT_EQ(db.GetViewFolders(&views), LNNOERROR);
    ASSERT_EQ(views.GetCount(), 2);
    for (LNINT i = 0; i < views.GetCount(); ++i) {
      LNViewFolder view = views[i];
      // A null c.view means no view may fail. A view name given in a case must match exactly.
      const bool damaged = c.view && view.GetName().str() == c.view;
      EXPECT_EQ(view.Open(), damaged ? LNERR_VIEW_DAMAGED : LNNOERROR) << view.GetName().str();
    }
  }

  // The full check runs for every case, including those whose open failed, and it must never call
  // the store sound.
  const ln::StoreCheckReport report = ln::CheckStore(path_);
  EXPECT_FALSE(report.Sound());
  if (c.named) {
    std::string problems;
    for (const std::string& p : report.Problems) problems += p + "\n";
    EXPECT_NE(problems.find(c.named), std::string::npos) << problems;
  } else {
    EXPECT_EQ(report.OpenStatus, LNERR_DAMAGED_DATABASE);
  }
}

// Test names keep only the letters and digits of the label. For example, "note row deleted"
// becomes noterowdeleted.
INSTANTIATE_TEST_SUITE_P(Damage, StoreIntegrity, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(StoreIntegrity, AnIntactStoreIsSoundAndReadsWhole) {
  const ln::StoreCheckReport report = ln::CheckStore(path_);
  EXPECT_TRUE(report.Sound());
  EXPECT_TRUE(report.Verifiable);
  // Two documents, two folders and the standard forms.
  EXPECT_GE(report.Documents, 4u);
  EXPECT_EQ(report.Views, 2u);
  EXPECT_EQ(report.Attachments, 1u);
  LNDatabase db;
  session_.GetDatabase(path_, &db);
  ASSERT_EQ(db.Open(), LNNOERROR);
  for (NOTEID id : {kFirst, kSecond}) EXPECT_EQ(ReadSubject(db, id), LNNOERROR);
}

TEST_F(StoreIntegrity, AStoreWithoutRowChecksumsIsReadUnverified) {
  // With both checksum tables dropped, the same rename that fails document 2298 in the item-name
  // case must now read as fine.
  Execute(path_, "DROP TABLE note_checksums; DROP TABLE view_checksums;");
  Execute(path_, "UPDATE items SET name = 'Subjekt' WHERE note_id = 2298 AND seq = 0");
  LNDatabase db;
  session_.GetDatabase(path_, &db);
  ASSERT_EQ(db.Open(), LNNOERROR);
  EXPECT_FALSE(db.IsVerifiable());
  EXPECT_EQ(ReadSubject(db, kFirst), LNNOERROR);
  const ln::StoreCheckReport report = ln::CheckStore(path_);
  // Without checksums the check cannot see the rename. It reports the store sound but not
  // verifiable.
  EXPECT_TRUE(report.Sound());
  EXPECT_FALSE(report.Verifiable);
}

TEST_F(StoreIntegrity, ADamagedValueIsNamedByTheFullCheck) {
  std::string bytes = ReadFileBytes(path_);
  // bytes.find takes the first occurrence of the attachment's text anywhere in the raw file.
  const size_t at = bytes.find("CONTENT");
  ASSERT_NE(at, std::string::npos);
  // XOR with 0x20 flips one bit of that byte. Exactly one problem must result, and it must name
  // the attachment and its document.
  bytes[at] ^= 0x20;
  WriteFileBytes(path_, bytes);
  const ln::StoreCheckReport report = ln::CheckStore(path_);
  ASSERT_EQ(report.Problems.size(), 1u);
  EXPECT_NE(report.Problems[0].find("attachment \"report.txt\" of document 2302"),
            std::string::npos)
      << report.Problems[0];
}

}  // namespace
