// The advanced settings' tree, vCard and file-per-folder choices: when they
// apply, as the command line allows --tree, --vcard and --combine, and
// what they write.
#include "ui/output_choice_rules.h"

#include <gtest/gtest.h>

namespace {

using MailFiles = engine::AdvanceSettingRules::MailFiles;

// Each row sets the four inputs and then gives what applies and what is written when all three
// choices are ticked.
struct Case {
  const char* name;
  bool classic;
  MailFiles mail;
  bool to_server;
  bool checked_folders_only;
  // With both choices made: what applies and what is written.
  bool tree_enabled;
  bool vcard_enabled;  // and one calendar and contacts file per folder
  app::OutputTree tree;
  int vcard;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OutputChoices : public ::testing::TestWithParam<Case> {};

TEST_P(OutputChoices, ApplyWhereTheCommandLineAllowsThem) {
  const Case& c = GetParam();
  ui::OutputChoiceRules rules;
  rules.Classic = c.classic;
  rules.Mail = c.mail;
  rules.ToServer = c.to_server;
  rules.CheckedFoldersOnly = c.checked_folders_only;
  // With all three choices ticked, each outcome depends only on whether the choice applies.
  rules.ThunderbirdTree = rules.Vcard4 = rules.CombinePerFolder = true;
  EXPECT_EQ(rules.TreeEnabled(), c.tree_enabled);
  EXPECT_EQ(rules.VcardEnabled(), c.vcard_enabled);
  EXPECT_EQ(rules.CombineEnabled(), c.vcard_enabled);
  // Mail file choices are unavailable only when the output goes to a server.
  EXPECT_EQ(rules.MailFilesEnabled(), !c.to_server);
  app::ConversionSettings settings;
  // The tree starts as Thunderbird, so a row that expects Folders shows that Apply resets a choice
  // that does not apply.
  settings.Tree = app::OutputTree::Thunderbird;  // from an earlier OK
  rules.Apply(settings);
  EXPECT_EQ(settings.Tree, c.tree);
  // When vCard does not apply, version 3 is written, as in the Classic row; otherwise version 4.
  EXPECT_EQ(settings.VcardVersion, c.vcard);
  EXPECT_EQ(settings.CombineFiles, c.vcard_enabled);
}

constexpr auto kFolders = app::OutputTree::Folders, kThunderbird = app::OutputTree::Thunderbird;

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputChoices,
    ::testing::Values(
        Case{"StandardMbox", false, MailFiles::Mbox, false, false, true, true, kThunderbird, 4},
        Case{"Classic", true, MailFiles::Mbox, false, false, false, false, kFolders, 3},
        Case{"Eml", false, MailFiles::Eml, false, false, false, true, kFolders, 4},
        Case{"Maildir", false, MailFiles::Maildir, false, false, false, true, kFolders, 4},
        Case{"Server", false, MailFiles::Mbox, true, false, false, true, kFolders, 4},
        Case{"CheckedFolders", false, MailFiles::Mbox, false, true, false, true, kFolders, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Default-constructed rules, with nothing ticked, overwrite all three earlier values with Folders,
// 3 and false.
TEST(OutputChoicesUnchosen, WriteTheDefaults) {
  ui::OutputChoiceRules rules;
  app::ConversionSettings settings;
  settings.Tree = app::OutputTree::Thunderbird;
  settings.VcardVersion = 4;
  settings.CombineFiles = true;
  rules.Apply(settings);
  EXPECT_EQ(settings.Tree, app::OutputTree::Folders);
  EXPECT_EQ(settings.VcardVersion, 3);
  EXPECT_FALSE(settings.CombineFiles);
}

}  // namespace
