// How the command line's help pages read: wrapped to the terminal (80
// columns at most), value placeholders instead of the parser's type words,
// and where to report bugs at the end of every page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace cli {

// The width help is wrapped to: the terminal's when standard output is one
// narrower than 80 columns, else 80.
std::size_t HelpWidth();

// Breaks each line of `text` longer than `width` at blanks; the lines it
// adds start with `indent` blanks. A word longer than a line stays whole.
std::string WrapText(std::string_view text, std::size_t width, std::size_t indent);

// The placeholder an option row shows for the option's value: the name its
// command gave (N, DIR), else the option's long name in capitals (LAYOUT),
// never the parser's own type words (TEXT, UINT ...); "" for a positional,
// whose row names it already.
std::string ValueName(const CLI::Option& option);

// The help pages of a command and its subcommands.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::size_t width);

  std::string make_option(const CLI::Option* option, bool is_positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_footer(const CLI::App* app) const override;

 private:
  // "  NAME  description", the description wrapped in its column.
  std::string Row(const std::string& name, const std::string& description) const;

  std::size_t width_;
};

// Gives `app` and every subcommand added so far the help formatter.
void UseHelpFormatter(CLI::App& app, std::size_t width);

// What `program` without arguments prints on standard error: how it is
// called, its commands and where the help is.
std::string ShortUsage(const CLI::App& app);

}  // namespace cli
