// The advanced settings without the dialog: what opening resets, what OK
// writes or refuses, the folder-name mapping and the enabling rules.
#include "engine/advance_setting_rules.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"

namespace {

// Fixture for the advanced-settings rules without the dialog. Members are built in declaration
// order, so the window world `w` already exists when `rules` is given references into it.
class AdvancedSettings : public ::testing::Test {
 protected:
  // `rules` keeps references to `w.app`, `w.prompter` and `w.chooser`. This works only because `w`
  // is declared above `rules`.
  AdvancedSettings() : rules(w.app, w.prompter, w.chooser) {}

  testing_support::WindowWorld w;
  engine::AdvanceSettingRules rules;
};

TEST_F(AdvancedSettings, OpeningStartsTranslationAndMappingOverButKeepsTheCheckBoxOptions) {
  w.app.Settings.TranslateAddresses = w.app.Settings.UseSmtpPattern =
      w.app.Settings.UseCsvAddressMap = 1;
  w.app.Settings.FolderMappingEnabled = 1;
  w.app.Settings.SmtpPatternIndex = 3;
  w.app.Settings.SmtpDomain = "example.com";
  w.app.Settings.CsvAddressMap["anna"] = "anna@example.com";
  w.app.Settings.FolderNameMap["Inbox"] = "In";
  w.app.Settings.RemoveEncryption = 1;
  w.app.Settings.ExportAllView = 0;
  // No Ok follows, so every change checked below comes from Open alone, as a Cancel would leave
  // it.
  rules.Open();  // then Cancel: nothing more happens
  // Summing the five fields checks them all at zero in one assertion. A single value left over
  // fails it; an index still at 3 makes the sum 3.
  EXPECT_EQ(w.app.Settings.TranslateAddresses + w.app.Settings.UseSmtpPattern +
                w.app.Settings.UseCsvAddressMap + w.app.Settings.FolderMappingEnabled +
                w.app.Settings.SmtpPatternIndex,
            0);
  EXPECT_TRUE(w.app.Settings.SmtpDomain.empty());
  EXPECT_TRUE(w.app.Settings.CsvAddressMap.empty());
  // Open replaces the one entry set above with nine entries whose names are empty. So "Inbox" ends
  // up mapped to "" rather than "In".
  EXPECT_EQ(w.app.Settings.FolderNameMap.size(), 9u);
  EXPECT_EQ(w.app.Settings.FolderNameMap["Inbox"], "");
  EXPECT_EQ(w.app.Settings.RemoveEncryption, 1);
  EXPECT_EQ(w.app.Settings.ExportAllView, 0);
  // The dialog's own box starts unchecked even though the stored RemoveEncryption is 1. SMTP
  // starts as the selected translation choice.
  EXPECT_FALSE(rules.RemoveEncryption);  // the boxes start unchecked
  EXPECT_TRUE(rules.SmtpManually);
}

TEST_F(AdvancedSettings, OkWritesTheCheckBoxesAndHonoursExcludeOnlyOutsidePreview) {
  struct Case {
    std::uint8_t preview_mode;
    bool exclude;
    std::int32_t export_all_view;
  };
  // Outside preview (mode 0), a ticked Exclude box writes ExportAllView 0 and an unticked one
  // writes 1. In preview the box is disabled and the stored 7 survives Ok unchanged.
  for (const Case c : {Case{0, true, 0}, Case{0, false, 1}, Case{1, true, 7}}) {
    w.app.PreviewMode = c.preview_mode;
    // Reset on each round so that the preview case can show 7 passing through Ok untouched.
    w.app.Settings.ExportAllView = 7;
    w.app.Settings.RemoveEncryption = 1;
    rules.Open();
    EXPECT_EQ(rules.ExcludeAllFolderEnabled(), c.preview_mode == 0);
    rules.ExcludeAllFolder = c.exclude;
    rules.SaveDocLink = true;
    ASSERT_TRUE(rules.Ok());
    EXPECT_EQ(w.app.Settings.ExportAllView, c.export_all_view);
    // The stored 1 becomes 0 because Open unchecks the box and Ok writes the box as it stands.
    // SaveInternetHeader comes out 0 the same way.
    EXPECT_EQ(w.app.Settings.RemoveEncryption, 0);
    EXPECT_EQ(w.app.Settings.SaveDocLink, 1);
    EXPECT_EQ(w.app.Settings.SaveInternetHeader, 0);
  }
}

TEST_F(AdvancedSettings, SmtpTranslationNeedsAValidDomain) {
  struct Case {
    const char* domain;
    bool accepted;
  };
  // In these cases a domain passes with a single dot, letters, digits, underscores or hyphens, and
  // a suffix of at least two letters. A second dot, a one-letter suffix, a space or an empty
  // string is refused.
  const Case cases[] = {{"example.com", true},       {"my_mail-1.org", true},
                        {"mail.example.com", false}, {"example.c", false},
                        {"my domain.com", false},    {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);
    rules.Open();
    w.prompter.messages.clear();
    rules.SetTranslate(true);
    // The index 2 is stored only when the domain passes. A refused Ok leaves the pattern fields as
    // Open reset them.
    rules.FormatIndex = 2;
    rules.Domain = c.domain;
    EXPECT_EQ(rules.Ok(), c.accepted);
    // TranslateAddresses is written even when Ok refuses, so a refused Ok still changes part of
    // the settings.
    EXPECT_EQ(w.app.Settings.TranslateAddresses, 1);
    EXPECT_EQ(w.app.Settings.UseSmtpPattern, c.accepted ? 1 : 0);
    EXPECT_EQ(w.app.Settings.SmtpPatternIndex, c.accepted ? 2 : 0);
    EXPECT_EQ(w.app.Settings.SmtpDomain, c.accepted ? c.domain : "");
    EXPECT_EQ(w.prompter.messages,
              c.accepted ? std::vector<std::string>{}
                         : std::vector<std::string>{"Please enter valid domain name"});
  }
}

TEST_F(AdvancedSettings, CsvTranslationReadsTheChosenFile) {
  // The good file has two lines, the second one quoted. The bad file's second line has no comma.
  const std::string good = w.scratch / "good.csv", bad = w.scratch / "bad.csv";
  testing_support::WriteFileBytes(good,
                                  "Anna Berg,anna@example.com\n\"Carl\",\"carl@example.com\"\n");
  testing_support::WriteFileBytes(bad, "Anna Berg,anna@example.com\nno comma here\n");
  struct Case {
    std::string path;
    bool accepted;
    std::string message;
    std::size_t entries;
    std::uint8_t use_csv;
  };
  // The sample shipped beside the program must parse into exactly three entries, so editing that
  // file breaks this case.
  const std::string shipped = std::string(PELLITRANE_SOURCE_DIR) + "/ui/sample.csv";
  const Case cases[] = {{good, true, "", 2, 1},
                        {shipped, true, "", 3, 1},  // the example beside the program
                        {bad, false, "This is not a valid CSV File", 1, 1},
                        {w.scratch / "missing.csv", false, "Csv file cannot be opened", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rules.Open();
    w.prompter.messages.clear();
    rules.SetTranslate(true);
    rules.ChooseCsvFile();
    // The path is queued after choosing CSV and before BrowseCsv, so the fake chooser hands it
    // over on that call.
    w.chooser.paths.push_back(c.path);
    rules.BrowseCsv();
    EXPECT_EQ(rules.CsvPath, c.path);
    EXPECT_EQ(rules.Ok(), c.accepted);
    EXPECT_EQ(w.app.Settings.UseCsvAddressMap, c.use_csv);
    EXPECT_EQ(w.app.Settings.CsvAddressMap.size(), c.entries);
    EXPECT_EQ(w.prompter.messages.empty() ? "" : w.prompter.messages.front(), c.message);
  }
  // The last case leaves the map empty, so no key from the earlier files survives into the next
  // Ok.
  EXPECT_EQ(w.app.Settings.CsvAddressMap.count("anna berg"), 0u);
  // With nothing queued the fake chooser acts as a cancel, and BrowseCsv clears CsvPath instead of
  // keeping the last path.
  rules.BrowseCsv();  // cancelled
  EXPECT_EQ(rules.CsvPath, "");
}

TEST_F(AdvancedSettings, FolderMappingSavesValidNamesAndNeedsOneForOk) {
  rules.Open();
  rules.SetFolderMapping(true);
  // With mapping on and no folder name saved, Ok refuses and names the missing choice.
  ASSERT_FALSE(rules.Ok());
  EXPECT_EQ(w.prompter.messages.back(),
            "Folder mapping cannot be applied.Please Select folder for mapping");
  struct Case {
    int folder;
    const char* name;
    const char* message;
  };
  // By the checks below, folder 2 is "Sent Items" and folder 7 is "Calendar". A slash or an empty
  // name is refused, while spaces and digits are accepted. The saved message starts with a space,
  // exactly as expected.
  const Case cases[] = {{2, "Sent/Old", "please enter valid folder name"},
                        {2, "", "please enter valid folder name"},
                        {2, "Sent Mail 2024", " Folder mapping saved Successfully"},
                        {7, "Agenda", " Folder mapping saved Successfully"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rules.ChooseFolder(c.folder);
    rules.NewFolderName = c.name;
    rules.SaveFolderName();
    EXPECT_EQ(w.prompter.messages.back(), c.message);
  }
  EXPECT_EQ(w.app.Settings.FolderNameMap["Sent Items"], "Sent Mail 2024");
  EXPECT_EQ(w.app.Settings.FolderNameMap["Calendar"], "Agenda");
  rules.ChooseFolder(2);
  // ChooseFolder reloads NewFolderName from the saved map. Folder 0 has no saved name, so the
  // field comes back empty.
  EXPECT_EQ(rules.NewFolderName, "Sent Mail 2024");
  rules.ChooseFolder(0);
  EXPECT_EQ(rules.NewFolderName, "");
  // One saved name is enough for Ok to accept with mapping on, whichever folder is chosen at the
  // time.
  ASSERT_TRUE(rules.Ok());
  EXPECT_EQ(w.app.Settings.FolderMappingEnabled, 1);
}

TEST_F(AdvancedSettings, EnablingFollowsTheGroupHeadingsAndTheRadioButtons) {
  struct Case {
    bool translate, smtp, mapping;
    bool radios, smtp_controls, csv_controls, folder_controls;
  };
  // The radios follow Translate alone. SMTP and CSV controls need Translate plus their own radio.
  // Folder controls follow the mapping box alone.
  const Case cases[] = {{false, true, false, false, false, false, false},
                        {true, true, false, true, true, false, false},
                        {true, false, true, true, false, true, true},
                        {false, false, true, false, false, false, true}};
  // Open runs once. Each case sets all three inputs, so no result depends on the case before it.
  rules.Open();
  for (const Case& c : cases) {
    rules.SetTranslate(c.translate);
    if (c.smtp)
      rules.ChooseSmtpManually();
    else
      rules.ChooseCsvFile();
    rules.SetFolderMapping(c.mapping);
    EXPECT_EQ(rules.RadiosEnabled(), c.radios);
    EXPECT_EQ(rules.SmtpControlsEnabled(), c.smtp_controls);
    EXPECT_EQ(rules.CsvControlsEnabled(), c.csv_controls);
    EXPECT_EQ(rules.FolderControlsEnabled(), c.folder_controls);
  }
}

TEST_F(AdvancedSettings, LayoutAndMailFilesAreChosenOnlyByTheirBoxes) {
  // The stored Classic layout, MboxMode 0 and Maildir destination are all overwritten by the first
  // Ok, because Open shows the boxes at their defaults.
  w.app.Settings.OutputLayout = app::OutputLayout::Classic;
  w.app.Settings.MboxMode = 0;
  w.app.Settings.MailDestination = app::MailDestinationKind::Maildir;
  rules.Open();
  EXPECT_FALSE(rules.ClassicLayout);  // unchecked at every opening
  // Mbox is selected at opening even though the stored destination was Maildir.
  EXPECT_EQ(rules.Mail, engine::AdvanceSettingRules::MailFiles::Mbox);
  ASSERT_TRUE(rules.Ok());
  EXPECT_EQ(w.app.Settings.OutputLayout, app::OutputLayout::Standard);
  EXPECT_EQ(w.app.Settings.MboxMode, 1);
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Files);
  rules.ClassicLayout = true;
  // EML writes MboxMode 0 and keeps the destination as Files.
  rules.Mail = engine::AdvanceSettingRules::MailFiles::Eml;
  ASSERT_TRUE(rules.Ok());
  EXPECT_EQ(w.app.Settings.OutputLayout, app::OutputLayout::Classic);
  EXPECT_EQ(w.app.Settings.MboxMode, 0);
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Files);
  // Maildir writes MboxMode 1 like Mbox does, so only MailDestination tells these two apart.
  rules.Mail = engine::AdvanceSettingRules::MailFiles::Maildir;
  ASSERT_TRUE(rules.Ok());
  EXPECT_EQ(w.app.Settings.MboxMode, 1);
  EXPECT_EQ(w.app.Settings.MailDestination, app::MailDestinationKind::Maildir);
}

}  // namespace
