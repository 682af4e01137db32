/*
 * Tests cli::ApplyConvertOptions in process: each case builds a ConvertOptions from a valid base,
 * applies it to an app::CLotusNotesApp, and checks either the returned message or the settings
 * written. An empty return means the options were accepted, and only then are the settings fields
 * checked. Now() is passed in as the current time, so period and date checks give the same result
 * on every run. PeriodIndex and ConvertWorkers are tested on their own, and the worker test
 * briefly pins the test process to one processor.
 */
#include "cli/convert_options.h"

#include <sched.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// Fields not set here are zeroed by the value-initialisation above; tm_year counts from 1900 and
// tm_mon from 0, as in the C library.
std::tm Now() {
  std::tm t{};
  t.tm_year = 115;
  t.tm_mon = 2;
  t.tm_mday = 11;
  t.tm_hour = 10;
  t.tm_min = 30;
  t.tm_wday = 3;
  return t;
}

class ConvertOptionsTest : public ::testing::Test {
 protected:
  // The base is valid: an existing destination and one database name. Each refusal case changes
  // one field from it, so the message it checks comes from that field alone.
  cli::ConvertOptions Options() {
    cli::ConvertOptions o;
    o.output = dir.Path();
    o.nsf_files = {"a.nsf"};
    return o;
  }
  testing_support::ScratchDir dir;
  // In RefusesWhatTheDialogsRefuse one settings object serves every case of the loop, while each
  // case starts from a fresh Options().
  app::CLotusNotesApp settings;
};

TEST_F(ConvertOptionsTest, RefusesWhatTheDialogsRefuse) {
  testing_support::WriteFileBytes(dir / "bad.csv", "no comma here\n");
  const struct {
    const char* what;
    void (*change)(cli::ConvertOptions&, const std::string&);
    std::string message_start;
  } cases[] = {
      // Where no folder can be made, also by the superuser.
      {"destination that cannot be made",
       [](cli::ConvertOptions& o, const std::string&) { o.output = "/proc/self/nope"; },
       "the destination folder /proc/self/nope cannot be created: "},
      {"end before start",
       [](cli::ConvertOptions& o, const std::string&) { o.ranges = {"2011-03-09..2011-03-08"}; },
       "End date should be greater than Start date"},
      {"not a date",
       [](cli::ConvertOptions& o, const std::string&) { o.ranges = {"2011-02-30..2011-03-08"}; },
       "Not a date range"},
      {"bad domain",
       [](cli::ConvertOptions& o, const std::string&) {
         // The pattern index is given as text, as on the command line;
         // WritesTheSettingsLikeTheDialogs accepts pattern "2" with "example.com".
         o.smtp_pattern = "0";
         o.smtp_domain = "mail.example.com";
       },
       "Please enter valid domain name"},
      {"missing csv",
       [](cli::ConvertOptions& o, const std::string& d) { o.address_csv = d + "none.csv"; },
       "Csv file cannot be opened"},
      {"bad csv",
       [](cli::ConvertOptions& o, const std::string& d) { o.address_csv = d + "bad.csv"; },
       "This is not a valid CSV File"},
      {"bad folder name",
       [](cli::ConvertOptions& o, const std::string&) { o.map_folders = {"Inbox=a/b"}; },
       "please enter valid folder name"},
      {"unknown folder",
       [](cli::ConvertOptions& o, const std::string&) { o.map_folders = {"Archive=x"}; },
       "Cannot map \"Archive\""},
      {"unknown period",
       [](cli::ConvertOptions& o, const std::string&) { o.period = "last-decade"; },
       "Unknown period"},
      {"unknown code page",
       [](cli::ConvertOptions& o, const std::string&) { o.codepage = "klingon-1"; },
       "Unknown code page"},
      {"unknown layout", [](cli::ConvertOptions& o, const std::string&) { o.layout = "modern"; },
       "The layout modern is not known"},
      {"unknown vCard version", [](cli::ConvertOptions& o, const std::string&) { o.vcard = "2.1"; },
       "The vCard version 2.1 is not known"},
      {"vCard version of the classic layout",
       [](cli::ConvertOptions& o, const std::string&) {
         o.layout = "classic";
         o.vcard = "4.0";
       },
       "--vcard chooses the cards of the standard layout"},
      {"combined files of the classic layout",
       [](cli::ConvertOptions& o, const std::string&) {
         o.layout = "classic";
         o.combine = true;
       },
       "--combine writes the files of the standard layout"},
  };
  for (const auto& c : cases) {
    cli::ConvertOptions o = Options();
    c.change(o, dir.Path());
    std::string message = cli::ApplyConvertOptions(o, settings, Now());
    // Only the start of the message is compared, so text after it may vary, such as the system's
    // reason that follows "cannot be created: ".
    EXPECT_EQ(message.substr(0, c.message_start.size()), c.message_start)
        << c.what << ": " << message;
  }
}

TEST_F(ConvertOptionsTest, WritesTheSettingsLikeTheDialogs) {
  cli::ConvertOptions o = Options();
  o.period = "Last 3 month Items";
  o.exclude_all_folder = true;
  o.save_doclink = true;
  o.smtp_pattern = "2";
  o.smtp_domain = "example.com";
  o.map_folders = {"Inbox=Received"};
  o.eml = true;
  o.layout = "classic";
  // ApplyConvertOptions is expected to empty this map when no address CSV is given (see the check
  // further down), so entries from an earlier run do not carry over.
  settings.Settings.CsvAddressMap["x"] = "y";  // left from an earlier run: cleared
  ASSERT_EQ(cli::ApplyConvertOptions(o, settings, Now()), "");
  EXPECT_EQ(settings.DestinationFolder, dir.Path());
  ASSERT_EQ(settings.Settings.DateRanges.size(), 1u);
  // exclude_all_folder true is stored as ExportAllView 0, and eml true as MboxMode 0; the settings
  // use the opposite sense of the options.
  EXPECT_EQ(settings.Settings.ExportAllView, 0);
  EXPECT_EQ(settings.Settings.SaveDocLink, 1);
  EXPECT_EQ(settings.Settings.RemoveEncryption, 0);
  EXPECT_EQ(settings.Settings.TranslateAddresses, 1);
  EXPECT_EQ(settings.Settings.UseSmtpPattern, 1);
  EXPECT_EQ(settings.Settings.SmtpPatternIndex, 2);
  EXPECT_EQ(settings.Settings.SmtpDomain, "example.com");
  EXPECT_TRUE(settings.Settings.CsvAddressMap.empty());
  EXPECT_EQ(settings.Settings.FolderMappingEnabled, 1);
  EXPECT_EQ(settings.Settings.FolderNameMap.at("Inbox"), "Received");
  EXPECT_EQ(settings.Settings.MboxMode, 0);
  EXPECT_EQ(settings.Settings.OutputLayout, app::OutputLayout::Classic);
  // Snapshot() reflects the layout, and under the classic layout the vCard version comes out as 3
  // when none was given.
  EXPECT_EQ(settings.Snapshot().OutputLayout, app::OutputLayout::Classic);
  EXPECT_EQ(settings.Snapshot().VcardVersion, 3);

  // Clearing the layout lets --vcard 4.0 through, which the classic layout refuses in the case
  // above; combine is then accepted on the same settings.
  o.layout = "";
  o.vcard = "4.0";
  ASSERT_EQ(cli::ApplyConvertOptions(o, settings, Now()), "");
  EXPECT_EQ(settings.Snapshot().VcardVersion, 4);
  EXPECT_FALSE(settings.Snapshot().CombineFiles);
  o.combine = true;
  ASSERT_EQ(cli::ApplyConvertOptions(o, settings, Now()), "");
  EXPECT_TRUE(settings.Snapshot().CombineFiles);
}

// The period is accepted as its list text in any letter case ("LAST 3 YEAR ITEMS" gives 9) or as a
// short name; anything else gives -1.
TEST(PeriodIndex, TakesListTextOrShortName) {
  EXPECT_EQ(cli::PeriodIndex("All Time"), 0);
  EXPECT_EQ(cli::PeriodIndex("last-3-months"), 4);
  EXPECT_EQ(cli::PeriodIndex("LAST 3 YEAR ITEMS"), 9);
  EXPECT_EQ(cli::PeriodIndex("soon"), -1);
}

}  // namespace

namespace {

// jobs 0 means one worker per usable processor; the count is then capped by the number of
// databases, and never goes below 1: Case{8, 3, 3} is capped to 3, and Case{4, 0, 1} still gives
// 1.
TEST(ConvertWorkers, OnePerUsableProcessorUnlessGivenAndNeverMoreThanTheDatabases) {
  struct Case {
    unsigned jobs;
    size_t databases;
    unsigned expected;
  };
  for (const Case& c :
       {Case{0, 1, 1}, Case{1, 4, 1}, Case{2, 4, 2}, Case{8, 3, 3}, Case{4, 0, 1}}) {
    EXPECT_EQ(cli::ConvertWorkers(c.jobs, c.databases), c.expected)
        << "-j " << c.jobs << " over " << c.databases << " databases";
  }
  // A run held to one processor (a batch system's CPU set, taskset) takes
  // one worker by default, however many the machine has.
  cpu_set_t allowed;
  // The current mask is saved so it can be restored after pinning.
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  // The process is pinned to the first processor it was allowed, so exactly one processor is
  // usable.
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = cli::ConvertWorkers(0, 1000);
  // The mask is restored before any expectation, so the rest of the test, including the next
  // check, runs with the original processors.
  sched_setaffinity(0, sizeof allowed, &allowed);
  EXPECT_EQ(pinned, 1u);
  // 1000 databases is more than the count, so the result is the number of allowed processors, not
  // the machine's total.
  EXPECT_EQ(cli::ConvertWorkers(0, 1000), static_cast<unsigned>(CPU_COUNT(&allowed)));
}

}  // namespace
