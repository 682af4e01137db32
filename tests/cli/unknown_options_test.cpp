// Options a command does not have, found before the parser's other errors,
// with the option most likely meant.
#include "cli/unknown_options.h"

#include <gtest/gtest.h>

namespace {

class UnknownOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    command.add_option("-o,--output", text, "")->required();
    command.add_option("--log-dir", text, "");
    command.add_option("--files-from", text, "");
    command.add_option("--folder", list, "");
    command.add_option("-j,--jobs", number, "");
    command.add_flag("-q,--quiet", flag, "");
    command.add_flag("--eml", flag, "");
    command.add_flag("--resume", flag, "");
    command.add_flag("-0,--null", flag, "");
    command.add_option("--smtp-pattern", number, "");
    command.add_option("--smtp-domain", text, "");
    command.add_option("NSF", list, "");
  }
  CLI::App command{"", "convert"};
  std::string text;
  std::vector<std::string> list;
  int number = 0;
  bool flag = false;
};

TEST_F(UnknownOptions, NamesEachUnknownOptionWithTheOneMeant) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> unknown;  // given, suggestion
  } cases[] = {
      {{"--otput", "out", "mail.nsf"}, {{"--otput", "--output"}}},
      {{"-x", "mail.nsf"}, {{"-x", ""}}},
      {{"--ouptut=out", "mail.nsf"}, {{"--ouptut", "--output"}}},  // swapped letters
      {{"--log-dri", "logs"}, {{"--log-dri", "--log-dir"}}},
      {{"--out", "x"}, {{"--out", "--output"}}},  // the start of one name
      {{"--smtp", "1"}, {{"--smtp", ""}}},        // the start of two
      {{"--frobnicate"}, {{"--frobnicate", ""}}},
      {{"-qx"}, {{"-x", ""}}},  // in a group of letters
      {{"--emll", "--resme"}, {{"--emll", "--eml"}, {"--resme", "--resume"}}},
      // Known options, their values and what follows "--" are not options.
      {{"-o", "-dir", "-j4", "-qj", "2", "--folder", "-", "--", "--otput"}, {}},
      {{"--output=x", "--files-from", "list.txt", "-5", "a.nsf"}, {}},
      {{"-0x"}, {{"-x", ""}}},  // an option of a digit is no number
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const cli::UnknownOption& option : cli::FindUnknownOptions(command, c.args))
      found.emplace_back(option.Given, option.Suggestion);
    EXPECT_EQ(found, c.unknown) << testing::PrintToString(c.args);
  }
}

TEST_F(UnknownOptions, TextNamesTheOptionAndTheSuggestion) {
  EXPECT_EQ(cli::UnknownOptionText({"--otput", "--output"}),
            "unknown option --otput; did you mean --output?");
  EXPECT_EQ(cli::UnknownOptionText({"-x", ""}), "unknown option -x");
}

}  // namespace
