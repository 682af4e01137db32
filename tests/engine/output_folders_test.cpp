/*
 * Tests the helpers that decide which output folder belongs to which database and how folder names
 * become directories. The owner record is written into a folder, read back, and must be refused
 * when it is malformed or reached through a link. OwnerOf names a database by its resolved path,
 * and HoldsNoFiles decides whether a folder may be taken over. DatabaseOutputFolder and
 * FolderDirectories turn database and folder names into portable directory names that stay apart
 * even where letter case is ignored.
 */
#include "engine/output_folders.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "sys/folder_lock.h"

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the round trip and the refusals: no record at first, a clean write, then malformed texts
// and a linked record, each reading as no owner.
TEST(FolderOwner, ReadsBackWhatWasWrittenAndNoLinkNorStranger) {
  testing_support::ScratchDir dir;
  // Record paths below are built by appending a name straight onto this string.
  const std::string folder = dir / "";
  EXPECT_FALSE(engine::ReadFolderOwner(folder));
  // The database path has a space and parentheses, which must survive the round trip unchanged.
  const engine::FolderOwner owner{"85257A3B:00512E1F", "/mail/ann (1).nsf"};
  ASSERT_TRUE(engine::WriteFolderOwner(folder, owner));
  EXPECT_EQ(engine::ReadFolderOwner(folder), owner);
  // After the write, no temporary ".partial" file is left beside the record.
  EXPECT_FALSE(fs::exists(folder + engine::kOwnerRecordName + std::string(".partial")));
  // A database path with an embedded newline and a second Replica line is refused.
  EXPECT_FALSE(engine::WriteFolderOwner(folder, {"1:2", "/mail/a\nReplica: 3:4"}));
  // These are an empty record, one without its heading line, and one with a heading but no Replica
  // line.
  for (const char* text :
       {"", "Replica: 1:2\nDatabase: /a.nsf\n", "Pellitrane output owner 1\nDatabase: /a.nsf\n"}) {
    testing_support::WriteFileBytes(folder + engine::kOwnerRecordName, text);
    EXPECT_FALSE(engine::ReadFolderOwner(folder)) << text;
  }
  fs::remove(folder + engine::kOwnerRecordName);
  fs::create_directories(dir / "other");
  ASSERT_TRUE(engine::WriteFolderOwner(dir / "other/", owner));
  // A valid record written into another folder and linked in here must not make this folder count
  // as owned.
  fs::create_symlink(dir / "other/" + engine::kOwnerRecordName, folder + engine::kOwnerRecordName);
  EXPECT_FALSE(engine::ReadFolderOwner(folder));
}

TEST(FolderOwner, TheDatabaseIsNamedByItsRealPath) {
  testing_support::ScratchDir dir;
  fs::create_directories(dir / "in");
  testing_support::WriteFileBytes(dir / "in/x.nsf", "");
  fs::create_symlink(dir / "in", dir / "link");
  // A "./" step and a linked parent directory must give the same owner, while another replica
  // value must not.
  const engine::FolderOwner owner = engine::OwnerOf(dir / "in/x.nsf", "1:2");
  EXPECT_EQ(engine::OwnerOf(dir / "in/./x.nsf", "1:2"), owner);
  EXPECT_EQ(engine::OwnerOf(dir / "link/x.nsf", "1:2"), owner);
  EXPECT_FALSE(engine::OwnerOf(dir / "in/x.nsf", "1:3") == owner);
}

TEST(HoldsNoFiles, OnlyDirectoriesAndTheLockCountAsEmpty) {
  testing_support::ScratchDir dir;
  const std::string folder = dir / "db/";
  EXPECT_TRUE(engine::HoldsNoFiles(folder));  // not there yet
  fs::create_directories(folder + "Inbox/deep");
  { sys::FolderLock lock(folder); }
  EXPECT_TRUE(engine::HoldsNoFiles(folder));
  testing_support::WriteFileBytes(folder + "Inbox/deep/1.eml", "x");
  EXPECT_FALSE(engine::HoldsNoFiles(folder));
  fs::remove(folder + "Inbox/deep/1.eml");
  // Even a dangling link counts as content.
  fs::create_symlink(dir / "nowhere", folder + "Inbox/link");
  EXPECT_FALSE(engine::HoldsNoFiles(folder));
}

// The folder is the database's file name below the destination, with a trailing separator.
// Reserved device names get an underscore, with or without an extension, stray bytes are replaced,
// and ".." becomes "_".
TEST(DatabaseOutputFolder, IsAPortableNameBelowTheDestination) {
  const struct {
    std::string nsf_path;
    std::string folder;
  } cases[] = {
      {"/mail/john.nsf", "/out/john.nsf/"},
      {"/mail/nul.nsf", "/out/nul_.nsf/"},
      {"/mail/COM3", "/out/COM3_/"},
      {"/mail/a\x1b[2Jb.nsf", "/out/a [2Jb.nsf/"},
      {"/mail/x\xFF.nsf", "/out/x\xEF\xBF\xBD.nsf/"},
      {"/mail/..", "/out/_/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine::DatabaseOutputFolder("/out", c.nsf_path, ""), c.folder) << c.nsf_path;
}

// Folders of one database whose directories would be one on a file system
// that ignores letter case get their own; names that only look alike keep
// theirs.
TEST(FolderDirectories, NamesDifferingOnlyInLetterCaseCollide) {
  const struct {
    const char* what;
    std::vector<std::string> folders;
    std::vector<std::string> directories;
  } cases[] = {
      {"ascii", {"Inbox", "INBOX", "inbox"}, {"Inbox/", "INBOX (2)/", "inbox (3)/"}},
      {"accented", {"\xC3\x84rger", "\xC3\xA4rger"}, {"\xC3\x84rger/", "\xC3\xA4rger (2)/"}},
      {"cyrillic",
       {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82", "\xD0\xBE\xD1\x82\xD1\x87\xD0\x81\xD1\x82"},
       {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82/",
        "\xD0\xBE\xD1\x82\xD1\x87\xD0\x81\xD1\x82 (2)/"}},
      {"nested", {"A\\x", "a\\X", "a\\y"}, {"A/x/", "a/X (2)/", "a/y/"}},
      {"devices", {"con", "CON"}, {"con_/", "CON_ (2)/"}},
      {"distinct", {"Inbox", "Inbox2", "Inbox.old"}, {"Inbox/", "Inbox2/", "Inbox.old/"}},
  };
  // Each case gets a fresh directory, so the " (n)" numbering restarts for it.
  for (const auto& c : cases) {
    testing_support::ScratchDir dir;
    engine::FolderDirectories directories(dir.Path());
    for (size_t i = 0; i < c.folders.size(); ++i) {
      std::string path;
      // Create hands back the directory it made through `path`.
      ASSERT_TRUE(directories.Create(c.folders[i], path)) << c.what;
      EXPECT_EQ(path, dir.Path() + c.directories[i]) << c.what;
      EXPECT_TRUE(std::filesystem::is_directory(path)) << c.what;
    }
  }
}

}  // namespace
