// A store damaged after it was built, converted by the pellitrane program:
// the value or rows that fail their checksum are an error the run log
// counts, never output changed in silence.
#include <sys/wait.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ln/store_builder.h"
#include "tests/support/log_text.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

struct Conversion {
  int status = -1;
  std::string output;
  std::string log;
};

// Converts `store` into dir/out with its run log in dir/logs.
Conversion Convert(const testing_support::ScratchDir& dir, const std::string& store) {
  const std::string program = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "logs");
  const std::string command = "'" + program + "' convert -q --log-dir '" + (dir / "logs") +
                              "' -o '" + (dir / "out") + "' '" + store + "' 2>&1";
  Conversion result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (const auto& entry : fs::directory_iterator(dir / "logs"))
    if (entry.path().extension() == ".txt")
      result.log = testing_support::Utf16LEToUtf8(ReadFileBytes(entry.path()));
  return result;
}

const char kTwoMails[] = R"json({"documents": [
    {"key": "a", "form": "Memo", "items": {"Subject": "Intact", "From": "CN=Ann Lee/O=Corp"}},
    {"key": "b", "form": "Memo", "items": {"Subject": "With attachment", "From": "CN=Ann Lee/O=Corp"},
     "attachments": [{"name": "report.txt", "text": "ATTACHMENT-CONTENT"}]}],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["a", "b"]}]})json";

TEST(DamagedStoreConvert, TheDamagedAttachmentIsACountedError) {
  if (!fs::exists(std::string(PELLITRANE_BIN_DIR) + "/pellitrane"))
    GTEST_SKIP() << "pellitrane is not built";
  testing_support::ScratchDir dir;
  const std::string store = dir / "mail.nsf";
  ln::BuildStoreFromText(kTwoMails, store);
  std::string bytes = ReadFileBytes(store);
  const size_t at = bytes.find("ATTACHMENT-CONTENT");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 4] ^= 0x01;
  WriteFileBytes(store, bytes);

  const Conversion run = Convert(dir, store);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.log.find("Total Errors:\t1"), std::string::npos) << run.log;
  // The damaged bytes reach no output file.
  const std::string mbox = ReadFileBytes(dir / "out/mail.nsf/Inbox/MboxFile.mbx");
  EXPECT_NE(mbox.find("Subject:"), std::string::npos);
  EXPECT_EQ(mbox.find("report.txt"), std::string::npos);
}

// A rich-text body that fails its checksum is the document's error: the
// mail is never written as if its body were empty.
TEST(DamagedStoreConvert, ADamagedRichTextBodyIsACountedError) {
  if (!fs::exists(std::string(PELLITRANE_BIN_DIR) + "/pellitrane"))
    GTEST_SKIP() << "pellitrane is not built";
  testing_support::ScratchDir dir;
  const std::string store = dir / "mail.nsf";
  ln::BuildStoreFromText(R"json({"documents": [
      {"key": "a", "form": "Memo", "items": {"Subject": "Rich", "From": "CN=Ann Lee/O=Corp",
       "Body": {"richtext": ["RICH-BODY-MARK"]}}}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["a"]}]})json",
                         store);
  std::string bytes = ReadFileBytes(store);
  const size_t at = bytes.find("RICH-BODY-MARK");
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 0x20;
  WriteFileBytes(store, bytes);

  const Conversion run = Convert(dir, store);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.log.find("failed its checksum"), std::string::npos) << run.log;
  const std::string mbox = ReadFileBytes(dir / "out/mail.nsf/Inbox/MboxFile.mbx");
  EXPECT_EQ(mbox.find("ICH-BODY-MARK"), std::string::npos) << mbox;
}

// Rows changed around the values: the document or folder they belong to is
// an error of the run, and nothing of it is written.
TEST(DamagedStoreConvert, ADamagedDocumentOrFolderIsACountedErrorAndNotWritten) {
  if (!fs::exists(std::string(PELLITRANE_BIN_DIR) + "/pellitrane"))
    GTEST_SKIP() << "pellitrane is not built";
  const struct {
    const char* what;
    const char* sql;
    const char* kept;    // text of the mail still written, or nullptr
    const char* absent;  // text of what must not be written
  } cases[] = {
      {"item name", "UPDATE items SET name = 'Subjekt' WHERE note_id = 2298 AND name = 'Subject'",
       "With attachment", "Intact"},
      {"item row deleted", "DELETE FROM items WHERE note_id = 2302 AND name = 'From'", "Intact",
       "With attachment"},
      {"attachment name", "UPDATE attachments SET name = 'report.exe'", "Intact", "report"},
      {"view entry", "UPDATE view_entries SET unread = 1 - unread WHERE position = 0", nullptr,
       "Subject:"},
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir dir;
    const std::string store = dir / "mail.nsf";
    ln::BuildStoreFromText(kTwoMails, store);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.what;
    sqlite3_close(db);

    const Conversion run = Convert(dir, store);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output << run.log;
    EXPECT_EQ(run.log.find("Total Errors:\t0"), std::string::npos) << c.what << "\n" << run.log;
    const std::string mbox_path = dir / "out/mail.nsf/Inbox/MboxFile.mbx";
    const std::string mbox = fs::exists(mbox_path) ? ReadFileBytes(mbox_path) : std::string();
    if (c.kept) {
      EXPECT_NE(mbox.find(c.kept), std::string::npos) << c.what;
      // The damaged document is named as such, not as one of an unknown form.
      EXPECT_NE(run.log.find("ERROR:Document cannot be read: "), std::string::npos)
          << c.what << "\n"
          << run.log;
      EXPECT_EQ(run.log.find("Item Type not found"), std::string::npos) << c.what << "\n"
                                                                        << run.log;
    }
    EXPECT_EQ(mbox.find(c.absent), std::string::npos) << c.what << "\n" << mbox;
  }
}

// A store built before documents and views carried checksums converts as
// before, with one warning that it cannot be verified.
TEST(DamagedStoreConvert, AStoreWithoutChecksumsConvertsWithAWarning) {
  if (!fs::exists(std::string(PELLITRANE_BIN_DIR) + "/pellitrane"))
    GTEST_SKIP() << "pellitrane is not built";
  testing_support::ScratchDir dir;
  const std::string store = dir / "mail.nsf";
  ln::BuildStoreFromText(kTwoMails, store);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE note_checksums; DROP TABLE view_checksums", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  const Conversion run = Convert(dir, store);
  EXPECT_EQ(run.status, 0) << run.output << run.log;
  EXPECT_NE(
      run.log.find(
          "was built without checksums over its documents and views; what is read from it cannot "
          "be verified"),
      std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("Total Warnings:\t 1"), std::string::npos) << run.log;
  const std::string mbox = ReadFileBytes(dir / "out/mail.nsf/Inbox/MboxFile.mbx");
  EXPECT_NE(mbox.find("Intact"), std::string::npos);
  EXPECT_NE(mbox.find("With attachment"), std::string::npos);
}

}  // namespace
