// The names a mail destination gives folders: IMAP's modified UTF-7 for
// one level, the Maildir++ folder of a folder path, the system folders,
// the names of a Maildir tree's files and the files of a Thunderbird
// tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mail_destination.h"
#include "mail/maildir.h"
#include "mail/thunderbird_tree.h"

namespace {

struct LevelCase {
  const char* Level;
  char Delimiter;
  const char* Expected;
};

class MailboxLevelNameTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MailboxLevelNameTest, EncodesOneLevel) {
  EXPECT_EQ(mail::MailboxLevelName(GetParam().Level, GetParam().Delimiter), GetParam().Expected);
}

// The examples of RFC 3501 5.1.3, an ampersand, a delimiter inside a
// level, a character outside the BMP and invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Names, MailboxLevelNameTest,
    ::testing::Values(
        LevelCase{"Projects", '/', "Projects"}, LevelCase{"Tom & Jerry", '/', "Tom &- Jerry"},
        LevelCase{"~peter/mail/\xE5\x8F\xB0\xE5\x8C\x97/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", '.',
                  "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        LevelCase{"Q1.2024", '.', "Q1_2024"}, LevelCase{"a/b", '/', "a_b"},
        LevelCase{"Gr\xC3\xBC\xC3\x9F"
                  "e",
                  '.', "Gr&APwA3w-e"},
        LevelCase{"\xF0\x9F\x93\xA7", '/', "&2D3c5w-"}, LevelCase{"bad\xFF", '/', "bad&,,0-"}));

TEST(MaildirFolderTest, InboxIsTheTopAndOthersAreDottedPaths) {
  EXPECT_EQ(mail::MaildirFolder({"Inbox"}), "");
  EXPECT_EQ(mail::MaildirFolder({"INBOX"}), "");
  EXPECT_EQ(mail::MaildirFolder({"Sent Items"}), ".Sent Items/");
  EXPECT_EQ(mail::MaildirFolder({"Projects", "2024"}), ".Projects.2024/");
  EXPECT_EQ(mail::MaildirFolder({"Inbox", "Old"}), ".Inbox.Old/");
  EXPECT_EQ(mail::MaildirFolder({"v1.2", "r\xC3\xA9sum\xC3\xA9"}), ".v1_2.r&AOk-sum&AOk-/");
}

TEST(SystemFolderTest, KnowsTheMailProgramsOwnFoldersAtTheTopOnly) {
  using mail::SystemFolder;
  EXPECT_EQ(mail::SystemFolderOf({"inbox"}), SystemFolder::Inbox);
  EXPECT_EQ(mail::SystemFolderOf({"Sent Items"}), SystemFolder::Sent);
  EXPECT_EQ(mail::SystemFolderOf({"Sent"}), SystemFolder::Sent);
  EXPECT_EQ(mail::SystemFolderOf({"Drafts"}), SystemFolder::Drafts);
  EXPECT_EQ(mail::SystemFolderOf({"TRASH"}), SystemFolder::Trash);
  EXPECT_EQ(mail::SystemFolderOf({"Junk E-mail"}), SystemFolder::Junk);
  EXPECT_EQ(mail::SystemFolderOf({"Projects", "Trash"}), SystemFolder::None);
  EXPECT_EQ(mail::SystemFolderOf({"Sent Itemsx"}), SystemFolder::None);
  EXPECT_EQ(mail::SystemFolderOf({}), SystemFolder::None);
}

TEST(MaildirNamesTest, AMailsNameIsStableAndKnownAsOutput) {
  const std::string name = mail::MaildirUniqueName(1299485100, 0x2F6);
  EXPECT_EQ(name, "1299485100.N2F6.pellitrane");
  EXPECT_EQ(mail::MaildirUniqueName(1299485100, 0x2F6), name);
  EXPECT_NE(mail::MaildirUniqueName(1299485100, 0x2FA), name);
  EXPECT_TRUE(mail::IsMaildirOutputName(name));
  EXPECT_TRUE(mail::IsMaildirOutputName(name + ":2,S"));
  EXPECT_TRUE(mail::IsMaildirOutputName(name + ":2,"));
  EXPECT_TRUE(mail::IsMaildirOutputName("maildirfolder"));
  EXPECT_FALSE(mail::IsMaildirOutputName("1299485100.M1P2.host:2,S"));
  EXPECT_FALSE(mail::IsMaildirOutputName("notes.txt.keep"));
}

struct TreeCase {
  std::vector<std::string> Levels;
  const char* Expected;
};

class ThunderbirdMboxPathTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ThunderbirdMboxPathTest, NamesTheFolderFileAsThunderbirdDoes) {
  EXPECT_EQ(mail::ThunderbirdMboxPath(GetParam().Levels), GetParam().Expected);
}

// System folders take Thunderbird's names at the top only; a nested
// folder keeps its parents' .sbd directories and its own name.
INSTANTIATE_TEST_SUITE_P(
    Paths, ThunderbirdMboxPathTest,
    ::testing::Values(TreeCase{{"Inbox"}, "Inbox"}, TreeCase{{"Sent Items"}, "Sent"},
                      TreeCase{{"junk e-mail"}, "Junk"}, TreeCase{{"Trash"}, "Trash"},
                      TreeCase{{"Drafts"}, "Drafts"}, TreeCase{{"templates"}, "Templates"},
                      TreeCase{{"Calendar"}, "Calendar"},
                      TreeCase{{"Projects.sbd", "2024"}, "Projects.sbd/2024"},
                      TreeCase{{"Projects.sbd", "Sent Items"}, "Projects.sbd/Sent Items"},
                      TreeCase{{"A.sbd", "B.sbd", "C"}, "A.sbd/B.sbd/C"}));

}  // namespace
