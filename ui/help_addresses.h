// The addresses behind the Help menu: the user guide and the product's
// home page. They are settings of the program (PELLITRANE_HELP_URL and
// PELLITRANE_HOMEPAGE_URL override them); the defaults are the files
// installed beside the program, so Help works without a network.
#pragma once

#include <string>

namespace ui {

struct HelpAddresses {
  std::string Manual;
  std::string Homepage;
};

// The folder of the running program, ending in "/".
std::string ProgramFolder();

// The defaults for a program in `program_folder` (ending in "/"):
// doc/user-guide.md and doc/README.md beside it, each as a file:// address,
// unless the environment names others.
HelpAddresses DefaultHelpAddresses(const std::string& program_folder);

// Where the example CSV address map lies: sample.csv beside the program.
std::string SampleCsvPath(const std::string& program_folder);

}  // namespace ui
