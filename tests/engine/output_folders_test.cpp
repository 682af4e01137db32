#include "engine/output_folders.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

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
       {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82/", "\xD0\xBE\xD1\x82\xD1\x87\xD0\x81\xD1\x82 (2)/"}},
      {"nested", {"A\\x", "a\\X", "a\\y"}, {"A/x/", "a/X (2)/", "a/y/"}},
      {"devices", {"con", "CON"}, {"con_/", "CON_ (2)/"}},
      {"distinct", {"Inbox", "Inbox2", "Inbox.old"}, {"Inbox/", "Inbox2/", "Inbox.old/"}},
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir dir;
    engine::FolderDirectories directories(dir.Path());
    for (size_t i = 0; i < c.folders.size(); ++i) {
      std::string path;
      ASSERT_TRUE(directories.Create(c.folders[i], path)) << c.what;
      EXPECT_EQ(path, dir.Path() + c.directories[i]) << c.what;
      EXPECT_TRUE(std::filesystem::is_directory(path)) << c.what;
    }
  }
}

}  // namespace
