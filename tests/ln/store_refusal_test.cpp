// Files that are not NSF stores fail to open with a status that says what
// they are, and a store that turns out damaged raises a Notes error instead
// of crashing.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "tests/ln/store_fixture.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class Refusals : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Initialize(), LNNOERROR); }

  // Opens path through a new LNDatabase and returns the status. IsOpen must agree with it, so a
  // refused open leaves no half-open handle.
  LNSTATUS OpenStatus(const std::string& path) {
    LNDatabase db;
    EXPECT_EQ(session_.GetDatabase(path, &db), LNNOERROR);
    LNSTATUS status = db.Open();
    EXPECT_EQ(db.IsOpen(), status == LNNOERROR);
    return status;
  }

  // A valid store with enough documents to span many pages.
  std::string GoodStore(const std::string& name = "good.nsf") {
    // The 300 documents each get a rich-text Body. DamagedPagesRaiseNotesErrors walks exactly
    // their note IDs, and TruncatedStore needs the file larger than three 4096-byte pages.
    std::string description = R"({"documents": [)";
    for (int i = 0; i < 300; ++i) {
      if (i) description += ",";
      description += R"({"form": "Memo", "items": {"Subject": "Message )" + std::to_string(i) +
                     R"(", "Body": {"richtext": ["A paragraph of some length to fill pages."]}}})";
    }
    description += "]}";
    std::string path = dir_ / name;
    ln::BuildStoreFromText(description, path);
    return path;
  }

  // Sets a 32-bit big-endian header field of a store.
  void PatchHeader(const std::string& path, size_t offset, uint32_t value) {
    std::string bytes = ReadFileBytes(path);
    // Writes the most significant byte first: i = 0 takes value >> 24. A value of 2 becomes the
    // bytes 00 00 00 02.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
    WriteFileBytes(path, bytes);
  }

  testing_support::ScratchDir dir_;
  LNNotesSession session_;
};

TEST_F(Refusals, EachKindOfFileSaysWhatItIs) {
  std::string domino = dir_ / "real.nsf";
  // Uses the four-byte header this test pairs with LNERR_DOMINO_DATABASE, padded to 5004 bytes so
  // that neither header nor size can pass as SQLite.
  WriteFileBytes(domino, std::string("\x1A\x00\x04\x00", 4) + std::string(5000, '\x55'));
  std::string text = dir_ / "notes.txt";
  // Plain text longer than SQLite's 100-byte header, so the refusal must come from the content,
  // not the length.
  WriteFileBytes(
      text, "Dear Bob,\nthis is not a database at all, it is a letter.\n" + std::string(200, 'x'));
  std::string empty = dir_ / "empty.nsf";
  WriteFileBytes(empty, "");
  std::string tiny = dir_ / "tiny.nsf";
  // Six bytes are shorter than any SQLite header. The file must be reported as not a database, not
  // as empty or damaged.
  WriteFileBytes(tiny, "SQLite");
  std::string foreign = dir_ / "other.sqlite";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  std::string newer = GoodStore("newer.nsf");
  // Offset 60 of the SQLite header is user_version. Setting it to 2 on a good store must give
  // LNERR_UNKNOWN_VERSION.
  PatchHeader(newer, 60, 2);  // user_version
  std::string fifo = dir_ / "pipe";
  // The FIFO exists, but it is not a regular file, so it must be refused by its type with
  // LNERR_NOT_A_FILE.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    LNSTATUS status;
  } cases[] = {
      {domino, LNERR_DOMINO_DATABASE},
      {text, LNERR_NOT_A_DATABASE},
      {empty, LNERR_FILE_EMPTY},
      {tiny, LNERR_NOT_A_DATABASE},
      {foreign, LNERR_FOREIGN_SQLITE},
      {newer, LNERR_UNKNOWN_VERSION},
      {dir_ / "missing.nsf", LNERR_FILE_NOT_FOUND},
      {dir_ / "missing/deeper.nsf", LNERR_FILE_NOT_FOUND},
      {dir_.Path(), LNERR_FILE_IS_DIRECTORY},
      {fifo, LNERR_NOT_A_FILE},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenStatus(c.path), c.status) << c.path;

  // The texts tell the user what the file is.
  EXPECT_NE(LNGetErrorMessageText(LNERR_DOMINO_DATABASE).find("pellitrane mkdb"),
            std::string::npos);
  EXPECT_NE(LNGetErrorMessageText(LNERR_DOMINO_DATABASE).find("Domino database"),
            std::string::npos);
}

TEST_F(Refusals, UnreadableFile) {
  std::string path = GoodStore();
  // Mode 0 removes every permission, so any user other than root is refused the read.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(OpenStatus(path), LNERR_FILE_NO_ACCESS);
    return;
  }
  // Root reads every file: open it from a child that gave up root. The
  // scratch folder must let that user reach the file.
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0711), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, since a process that has given up root can no longer
    // change its group. Exit code 100 marks a failed drop and is checked before the status.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    LNNotesSession session;
    session.Initialize();
    LNDatabase db;
    session.GetDatabase(path, &db);
    ::_exit(static_cast<int>(db.Open()) & 0xFF);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "cannot give up root";
  // The comparison holds only if LNERR_FILE_NO_ACCESS differs from the other statuses in its low
  // byte.
  EXPECT_EQ(static_cast<LNSTATUS>(WEXITSTATUS(status)), LNERR_FILE_NO_ACCESS & 0xFF);
}

TEST_F(Refusals, LargeRandomFileIsRefusedFromItsHeader) {
  // A 1 GB file whose first bytes are random; the rest is a hole, so the
  // test costs no disk, and the refusal may only look at the header.
  std::string path = dir_ / "random.nsf";
  // The fixed seed gives the same head on every run, so any failure can be reproduced.
  std::mt19937 random(42);
  std::string head(4096, '\0');
  for (char& c : head) c = static_cast<char>(random());
  head[0] = 'R';  // never 1A 00 or the SQLite magic by chance
  WriteFileBytes(path, head);
  // Extends the file to 1 << 30 bytes, which is 1,073,741,824. Past the written 4096 bytes the
  // file is a hole.
  ASSERT_EQ(::truncate(path.c_str(), 1LL << 30), 0);
  EXPECT_EQ(OpenStatus(path), LNERR_NOT_A_DATABASE);
}

TEST_F(Refusals, TruncatedStore) {
  std::string path = GoodStore();
  std::string bytes = ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Cuts one page short, at half, 100 bytes short (mid-page) and after the first page. Every cut
  // must be reported as damage at open.
  for (size_t cut : {bytes.size() - 4096, bytes.size() / 2, bytes.size() - 100, size_t{4096}}) {
    WriteFileBytes(path, bytes.substr(0, cut));
    EXPECT_EQ(OpenStatus(path), LNERR_DAMAGED_DATABASE) << cut;
  }
}

TEST_F(Refusals, DamagedPagesRaiseNotesErrors) {
  std::string path = GoodStore();
  std::string bytes = ReadFileBytes(path);
  // Scribble over every page but the first (the header and the schema):
  // the store opens, and every read that meets a page fails cleanly.
  std::mt19937 random(7);
  // Page 0, bytes 0 to 4095, is kept. Each later page has every third byte replaced, starting at
  // its first byte.
  for (size_t page = 1; page * 4096 < bytes.size(); ++page)
    for (size_t i = 0; i < 4096; i += 3) bytes[page * 4096 + i] = static_cast<char>(random());
  WriteFileBytes(path, bytes);
  LNDatabase db;
  session_.GetDatabase(path, &db);
  LNSTATUS status = db.Open();
  // If the open already notices the scribbles, only its status is checked and no documents are
  // read.
  if (status != LNNOERROR) {
    EXPECT_EQ(status, LNERR_DAMAGED_DATABASE);
    return;
  }
  int errors = 0;
  // Walks the 300 assigned IDs: 0x8FA, 0x8FE, and so on up to 0x8FA + 4 * 299, which is 3494.
  for (NOTEID id = 0x8FA; id < 0x8FA + 4 * 300; id += 4) {
    try {
      LNDocument doc;
      // Documents whose lookup fails are skipped. They are not counted as errors.
      if (db.GetDocument(id, &doc) != LNNOERROR) continue;
      doc.Open();
      LNRichText body;
      doc.GetItem("Body", &body);
      body.GetText();
      LNText subject;
      doc.GetItem("Subject", &subject);
    } catch (const LNError& e) {
      // Any of three statuses is accepted, depending on where the scribbled bytes are met. Any
      // other status fails the test.
      EXPECT_TRUE(e.GetStatus() == LNERR_DAMAGED_DATABASE ||
                  e.GetStatus() == LNERR_ITEM_VALUE_DAMAGED || e.GetStatus() == LNERR_FILE_READ)
          << e.what();
      ++errors;
    }
  }
  // At least one read must raise, which shows the scribbles reached pages that the reads use.
  EXPECT_GT(errors, 0);
}

TEST_F(Refusals, DamagedSchemaPage) {
  std::string path = GoodStore();
  std::string bytes = ReadFileBytes(path);
  // Bytes 100 to 4095 are the rest of page 1 after the file header. Filling them with one value
  // must fail the open.
  for (size_t i = 100; i < 4096; ++i) bytes[i] = static_cast<char>(0xA5);
  WriteFileBytes(path, bytes);
  EXPECT_EQ(OpenStatus(path), LNERR_DAMAGED_DATABASE);
}

TEST_F(Refusals, ServerDatabasesAreNotAvailable) {
  LNDatabase db;
  // With a server name the lookup still succeeds, and only Open refuses with
  // LNERR_SERVER_NOT_AVAILABLE.
  ASSERT_EQ(session_.GetDatabase(GoodStore(), &db, "Mail01/Corp"), LNNOERROR);
  EXPECT_EQ(db.Open(), LNERR_SERVER_NOT_AVAILABLE);
}

TEST(ErrorTexts, EveryStatusHasItsOwnText) {
  const LNSTATUS statuses[] = {LNERR_SESSION_NOT_INITIALIZED,
                               LNERR_THREAD_NOT_INITIALIZED,
                               LNERR_SERVER_NOT_AVAILABLE,
                               LNERR_FILE_NOT_FOUND,
                               LNERR_FILE_NO_ACCESS,
                               LNERR_FILE_IS_DIRECTORY,
                               LNERR_FILE_READ,
                               LNERR_FILE_EMPTY,
                               LNERR_DOMINO_DATABASE,
                               LNERR_NOT_A_DATABASE,
                               LNERR_FOREIGN_SQLITE,
                               LNERR_DAMAGED_DATABASE,
                               LNERR_UNKNOWN_VERSION,
                               LNERR_NOT_A_FILE,
                               LNERR_CHECKSUM_MISMATCH,
                               LNERR_DATABASE_NOT_OPEN,
                               LNERR_NULL_OBJECT,
                               LNERR_VIEW_NOT_FOUND,
                               LNERR_VIEW_NOT_OPEN,
                               LNERR_VIEW_CANNOT_OPEN,
                               LNERR_ENTRY_CANNOT_READ,
                               LNERR_INDEX_OUT_OF_RANGE,
                               LNERR_NULL_ENTRY,
                               LNERR_NOTE_NOT_FOUND,
                               LNERR_NOTE_NOT_OPEN,
                               LNERR_NOTE_CANNOT_OPEN,
                               LNERR_ITEM_NOT_FOUND,
                               LNERR_ITEM_CANNOT_READ,
                               LNERR_ITEM_VALUE_DAMAGED,
                               LNERR_FORM_NOT_FOUND,
                               LNERR_CANNOT_DECRYPT,
                               LNERR_CANNOT_DETACH,
                               LNERR_FILE_CREATE,
                               LNERR_FORM_NOT_OPEN,
                               LNWARN_NOT_FOUND};
  std::set<std::string> texts;
  for (LNSTATUS status : statuses) {
    char buffer[LNERROR_MESSAGE_LENGTH];
    // The call returns the text's length and writes a terminated copy. Each text must be longer
    // than 10 characters and differ from every other status's text.
    size_t n = LNGetErrorMessageText(status, buffer, sizeof buffer);
    EXPECT_EQ(n, std::strlen(buffer));
    EXPECT_GT(n, 10u) << status;
    EXPECT_TRUE(texts.insert(buffer).second) << buffer;
    // LNError's what() must give the same text as the buffer form.
    EXPECT_STREQ(LNError(status).what(), buffer);
  }
  // A status without its own text still gets one that names its number in hex.
  EXPECT_EQ(LNGetErrorMessageText(0xBEEF), "Unknown Notes error (status 0xBEEF)");

  // A small buffer gets a cut, terminated text.
  char small[8];
  // An 8-byte buffer holds 7 characters and the terminator. The return value is the written
  // length, 7, not the full text's length.
  EXPECT_EQ(LNGetErrorMessageText(LNERR_FILE_NOT_FOUND, small, sizeof small), 7u);
  EXPECT_STREQ(small, "File do");
}

}  // namespace

namespace {

// A damaged store may claim any value size; a reader must never size a
// buffer from it.
TEST_F(Refusals, ItemSizesThatDoNotMatchTheirBytesAreDamage) {
  // Three claimed sizes: a negative size, 2^50 (1,125,899,906,842,624) bytes, and one byte more
  // than the true size.
  const char* claims[] = {"-5", "1125899906842624", "value_size + 1"};
  for (const char* claim : claims) {
    std::string path = dir_ / "sizes.nsf";
    // Each pass rebuilds the store at the same path, so the previous claim's changes do not carry
    // over.
    ln::BuildStoreFromText(R"json({"documents": [{"form": "Memo", "items": {
        "Subject": "Hello", "Body": {"html": "<p>)json" +
                               std::string(70000, 'x') + R"json(</p>"}}}]})json",
                           path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Without the checksums over the note's rows, which would fail the whole
    // note first, the size itself must be refused.
    std::string sql = std::string(
                          "DROP TABLE note_checksums; DROP TABLE view_checksums; UPDATE items SET "
                          "value_size = ") +
                      claim;
    // The UPDATE has no WHERE, so it sets value_size on every item row of the one document.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    LNDatabase database;
    session_.GetDatabase(path, &database);
    ASSERT_EQ(database.Open(), LNNOERROR);
    LNDocument doc;
    ASSERT_EQ(database.GetDocument(0x8FA, &doc), LNNOERROR);
    doc.Open();
    try {
      LNItem body;
      doc.GetItem("Body", &body);
      // Sizes the buffer from the claim, as a caller would. GetValueSize or Read must throw
      // LNERR_DAMAGED_DATABASE before a wrong size can take effect.
      std::string raw(body.GetValueSize(), '\0');
      body.Read(raw.data(), raw.size());
      // Reached only if no error was thrown for this claim, which the test reports as a failure.
      ADD_FAILURE() << claim << ": a damaged size was accepted";
    } catch (const LNError& e) {
      EXPECT_EQ(e.GetStatus(), LNERR_DAMAGED_DATABASE) << claim;
    }
  }
}

}  // namespace
