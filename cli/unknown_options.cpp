#include "cli/unknown_options.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

// Letters to insert, delete, replace or swap (neighbours) to turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

// Whether the option reads a value (from the rest of its argument, -j4, or
// the next one); a flag does not.
bool TakesValue(const CLI::Option& option) { return option.get_expected_max() != 0; }

// A negative number is a value, unless the command has an option of that
// digit (-0).
bool IsNegativeNumber(const CLI::App& command, const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.') &&
         !command.get_option_no_throw(arg.substr(0, 2));
}

}  // namespace

std::vector<UnknownOption> FindUnknownOptions(const CLI::App& command,
                                              const std::vector<std::string>& args) {
  std::vector<UnknownOption> unknown;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-' || IsNegativeNumber(command, arg)) {
      // A command of subcommands: what follows the first name is another
      // command's.
      if (!command.get_subcommands({}).empty()) break;
      continue;
    }
    if (arg[1] == '-') {
      const std::string name = arg.substr(0, arg.find('='));
      const CLI::Option* option = command.get_option_no_throw(name);
      if (!option)
        unknown.push_back({name, SuggestOption(command, name)});
      else if (TakesValue(*option) && name.size() == arg.size())
        ++i;
      continue;
    }
    // A group of short options (-qv), the last of which may take a value.
    for (std::size_t letter = 1; letter < arg.size(); ++letter) {
      const std::string name = std::string("-") + arg[letter];
      const CLI::Option* option = command.get_option_no_throw(name);
      if (!option) {
        unknown.push_back({name, ""});
        break;
      }
      if (TakesValue(*option)) {
        if (letter + 1 == arg.size()) ++i;
        break;
      }
    }
  }
  return unknown;
}

std::string SuggestOption(const CLI::App& command, const std::string& given) {
  const std::size_t dashes = given.find_first_not_of('-');
  if (dashes == std::string::npos) return "";
  const std::string word = given.substr(dashes);
  // Short words allow one letter wrong, longer ones two.
  const std::size_t allowed = word.size() < 5 ? 1 : 2;
  std::size_t best_distance = allowed;
  std::vector<std::string> closest, prefixed;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      if (name.rfind(word, 0) == 0) prefixed.push_back(name);
      const std::size_t distance = EditDistance(word, name);
      if (distance > allowed) continue;
      if (distance < best_distance) {
        best_distance = distance;
        closest.clear();
      }
      if (distance == best_distance) closest.push_back(name);
    }
  }
  if (closest.size() == 1) return "--" + closest.front();
  if (closest.empty() && prefixed.size() == 1) return "--" + prefixed.front();
  return "";
}

std::string UnknownOptionText(const UnknownOption& unknown) {
  std::string text = "unknown option " + unknown.Given;
  if (!unknown.Suggestion.empty()) text += "; did you mean " + unknown.Suggestion + "?";
  return text;
}

}  // namespace cli
