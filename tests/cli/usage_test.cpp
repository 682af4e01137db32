// The programs' conventions as a person meets them: help that fits the
// terminal, the GNU form of --version, a short usage without arguments,
// and typos named before anything they left missing.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_command.h"

namespace {

struct Output {
  int status = -1;
  std::string out, err;
};

// Runs a program of the build with `arguments` and no display, once for
// each output stream.
Output RunWithoutDisplay(const std::string& program, const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                              std::string(PELLITRANE_BIN_DIR) + "/" + program + " " + arguments +
                              " </dev/null";
  const testing_support::CommandResult out = testing_support::RunCommand(command + " 2>/dev/null");
  const testing_support::CommandResult err =
      testing_support::RunCommand(command + " 2>&1 >/dev/null");
  return {out.status, out.output, err.output};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Usage, NoArgumentsPrintsAShortUsageOnStandardError) {
  const Output run = RunWithoutDisplay("pellitrane", "");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Usage: pellitrane COMMAND", 0), 0u) << run.err;
  EXPECT_LE(Lines(run.err).size(), 5u) << run.err;
  EXPECT_NE(run.err.find("pellitrane --help"), std::string::npos) << run.err;
}

// Every help page: at most 80 columns when not on a terminal, no type words
// of the parser, and where bugs go as its last line.
TEST(Usage, EveryHelpPageFitsEightyColumnsAndSaysWhereBugsGo) {
  for (const char* command :
       {"", "version", "mkdb", "import-dxl", "convert", "scan", "list", "report"}) {
    const Output run = RunWithoutDisplay("pellitrane", std::string(command) + " --help");
    ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty()) << command;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 80u) << command << ": " << line;
      for (const char* word : {" TEXT", " UINT", " INT", ":UINT", " in [", "FLOAT"})
        EXPECT_EQ(line.find(word), std::string::npos) << command << ": " << line;
    }
    EXPECT_EQ(lines.back(), "Report bugs to <maintainers@pellitrane.example>.") << command;
  }
}

TEST(Usage, VersionIsInTheGnuFormForEveryProgram) {
  const struct {
    const char* program;
    const char* arguments;
  } cases[] = {
      {"pellitrane", "--version"},
      {"pellitrane", "version"},
      {"pellitrane-gui", "--version"},
      {"pellitrane-gen", "--version"},
  };
  for (const auto& c : cases) {
    if (!std::filesystem::exists(std::string(PELLITRANE_BIN_DIR) + "/" + c.program)) continue;
    const Output run = RunWithoutDisplay(c.program, c.arguments);
    EXPECT_EQ(run.status, 0) << c.program << " " << c.arguments << "\n" << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0], std::string(c.program) + " (Pellitrane NSF Converter) " PELLITRANE_VERSION);
    EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("License ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
  }
}

TEST(Usage, UnknownOptionsAreNamedBeforeMissingOnes) {
  const struct {
    const char* arguments;
    const char* first_line;
  } cases[] = {
      {"convert --otput out mail.nsf",
       "pellitrane convert: unknown option --otput; did you mean --output?"},
      {"convert -x mail.nsf", "pellitrane convert: unknown option -x"},
      {"convert -o out --perod all-time mail.nsf",
       "pellitrane convert: unknown option --perod; did you mean --period?"},
      {"scan --log-dri logs mail.nsf",
       "pellitrane scan: unknown option --log-dri; did you mean --log-dir?"},
      {"--verison", "pellitrane: unknown option --verison; did you mean --version?"},
      // Without a typo the parser's own message stands.
      {"convert mail.nsf", "pellitrane convert: --output is required"},
  };
  for (const auto& c : cases) {
    const Output run = RunWithoutDisplay("pellitrane", c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_FALSE(lines.empty()) << c.arguments;
    EXPECT_EQ(lines.front(), c.first_line) << run.err;
    EXPECT_EQ(run.err.find("required", 0) != std::string::npos,
              std::string(c.first_line).find("required") != std::string::npos)
        << run.err;
  }
}

}  // namespace
