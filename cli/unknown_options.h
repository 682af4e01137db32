// Finds the options a command line names that its command does not have,
// so that a typo is named before any option it left missing.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace cli {

// An option the command does not have, and the one that was most likely
// meant ("" when none is close).
struct UnknownOption {
  std::string Given;
  std::string Suggestion;
};

// The options among `args` (the arguments after the command's name) that
// `command` does not have, in their order. Values of the options that take
// one are skipped, as the parser reads them; "--" ends the options.
std::vector<UnknownOption> FindUnknownOptions(const CLI::App& command,
                                              const std::vector<std::string>& args);

// The long option of `command` closest to `given` (a typo of one or two
// letters, or the start of exactly one long name), else "".
std::string SuggestOption(const CLI::App& command, const std::string& given);

// "unknown option --otput; did you mean --output?"
std::string UnknownOptionText(const UnknownOption& unknown);

}  // namespace cli
