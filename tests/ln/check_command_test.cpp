// The `pellitrane check` command: what it says of a sound, a damaged and an
// unreadable store, and its exit statuses.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ln/store_builder.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built pellitrane check command under a 60-second timeout with stderr merged into
// stdout, so a message on either stream is found.
testing_support::CommandResult Check(const std::string& arguments) {
  const std::string program = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";
  return testing_support::RunCommand("timeout 60 '" + program + "' check " + arguments + " 2>&1");
}

TEST(CheckCommand, SaysWhatIsDamagedAndExitsByTheWorstStore) {
  // Skips rather than fails when the program has not been built.
  if (!std::filesystem::exists(std::string(PELLITRANE_BIN_DIR) + "/pellitrane")) GTEST_SKIP();
  testing_support::ScratchDir dir;
  const std::string sound = dir / "sound.nsf", damaged = dir / "damaged.nsf";
  const char description[] = R"json({"documents": [
      {"key": "a", "form": "Memo", "items": {"Subject": "One"}},
      {"key": "b", "form": "Memo", "items": {"Subject": "Two"}}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["a", "b"]}]})json";
  // Both stores come from the same description, so the two differ only by the row changed below.
  ln::BuildStoreFromText(description, sound);
  ln::BuildStoreFromText(description, damaged);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(damaged.c_str(), &db), SQLITE_OK);
  // Renames an item of note 2302 directly in the SQLite file, bypassing the builder. The check
  // then reports document 2302, which is hex 8FE.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE items SET name = 'Subjekt' WHERE note_id = 2302", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  testing_support::WriteFileBytes(dir / "text.nsf", "not a store");

  // The exit status is 0 for a sound store, 1 for a damaged or non-store file, and 2 for a missing
  // file or no argument. With several stores the worst status wins, so a missing store beside a
  // damaged one gives 2.
  const struct {
    std::string arguments;
    int status;
    std::string said;
  } cases[] = {
      {"'" + sound + "'", 0, sound + ": sound ("},
      {"'" + damaged + "'", 1, "document 2302 (hex 8FE, UNID "},
      {"'" + sound + "' '" + damaged + "'", 1, damaged + ": 1 problem\n"},
      {"'" + (dir / "text.nsf") + "'", 1, "The file is not a Notes database"},
      {"'" + (dir / "missing.nsf") + "' '" + damaged + "'", 2, "File does not exist"},
      {"", 2, "STORE"},
  };
  for (const auto& c : cases) {
    const testing_support::CommandResult run = Check(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    // Only a substring is matched, because lines such as "sound (" go on with details the test
    // does not fix.
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

}  // namespace
