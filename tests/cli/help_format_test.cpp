// The help pages' layout: wrapping, value placeholders and the closing
// bug-report line.
#include "cli/help_format.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

TEST(WrapText, BreaksLongLinesAtBlanksAndIndentsWhatItAdds) {
  const struct {
    const char* text;
    std::size_t width, indent;
    const char* wrapped;
  } cases[] = {
      {"short line", 20, 4, "short line"},
      {"one two three four", 9, 2, "one two\n  three\n  four"},
      {"exactly ten", 11, 0, "exactly ten"},
      {"  indented words wrap", 12, 2, "  indented\n  words wrap"},
      {"averyveryverylongword x", 8, 0, "averyveryverylongword\nx"},
      {"first line\nsecond is longer", 10, 1, "first line\nsecond is\n longer"},
      {"blanks   between words", 14, 0, "blanks between\nwords"},
      {"", 10, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::WrapText(c.text, c.width, c.indent), c.wrapped) << c.text;
}

// A command as the program's commands declare theirs.
class HelpPage : public ::testing::Test {
 protected:
  void SetUp() override {
    command = app.add_subcommand("convert",
                                 "Convert every folder of the given databases into "
                                 "MBOX, iCalendar, vCard and group files");
    command
        ->add_option("-o,--output", output,
                     "Destination folder; each database gets a folder "
                     "named after its file")
        ->type_name("DIR")
        ->required();
    command->add_option("-j,--jobs", jobs, "Convert N databases at once")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    command->add_option("--layout", layout, "File layout: standard or classic");
    command->add_flag("-q,--quiet", quiet, "Print only the summary");
    command->add_option("--threshold-for-very-long-names", jobs, "A long option name");
    command->add_option("NSF", files, "The databases");
    command->footer(
        "Exit status: 0 when the run counted no error, 1 when it counted errors, 2 "
        "for wrong usage.");
    cli::UseHelpFormatter(app, 80);
  }
  CLI::App app{"Converts Notes mail databases.", "pellitrane"};
  CLI::App* command = nullptr;
  std::string output, layout;
  bool quiet = false;
  unsigned jobs = 1;
  std::vector<std::string> files;
};

TEST_F(HelpPage, FitsEightyColumnsWithPlaceholdersAndTheBugLine) {
  const std::string page = command->help();
  std::istringstream lines(page);
  std::string line, last;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (!line.empty()) last = line;
  }
  EXPECT_EQ(last, "Report bugs to <maintainers@pellitrane.example>.");
  EXPECT_NE(page.find("  -o,--output DIR REQUIRED"), std::string::npos) << page;
  EXPECT_NE(page.find("  -j,--jobs N "), std::string::npos) << page;
  EXPECT_NE(page.find("  --layout LAYOUT "), std::string::npos) << page;
  EXPECT_NE(page.find("  -q,--quiet                  Print only the summary"), std::string::npos)
      << page;
  EXPECT_NE(page.find("  NSF ...                     The databases"), std::string::npos) << page;
  for (const char* word : {"TEXT", "UINT", "in [1 - 1024]", ":"})
    EXPECT_EQ(page.find(std::string(" ") + word), std::string::npos) << word << "\n" << page;
  // A name wider than its column puts the description on the next line, in
  // the column.
  EXPECT_NE(page.find("  --threshold-for-very-long-names THRESHOLD_FOR_VERY_LONG_NAMES\n" +
                      std::string(30, ' ') + "A long option name"),
            std::string::npos)
      << page;
  // A wrapped description keeps its column.
  EXPECT_NE(page.find("\n" + std::string(30, ' ') + "named after its file"), std::string::npos)
      << page;
}

TEST_F(HelpPage, NarrowTerminalsGetNarrowerPages) {
  cli::UseHelpFormatter(app, 50);
  std::istringstream lines(command->help());
  std::string line;
  while (std::getline(lines, line)) {
    // Only a word too long for any line may pass the width.
    if (line.find("THRESHOLD") == std::string::npos) {
      EXPECT_LE(line.size(), 50u) << line;
    }
  }
}

TEST_F(HelpPage, ShortUsageNamesTheCommandsAndTheHelp) {
  EXPECT_EQ(cli::ShortUsage(app),
            "Usage: pellitrane COMMAND [OPTIONS] [ARGUMENTS]\n"
            "The commands: convert.\n"
            "Run `pellitrane --help` for more, `pellitrane COMMAND --help` for the options of\n"
            "  one command.\n");
}

}  // namespace
