/*
 * Formats CLI11 help pages to a fixed width. HelpWidth picks the width from the terminal, and
 * UseHelpFormatter shares one HelpFormatter among the app and its subcommands. The formatter's
 * overrides send every option and subcommand row through Row, which pads the name to the name
 * column and wraps the description with WrapText. WrapText splits text at newlines and hands only
 * the lines longer than the width to WrapLine, which breaks them at blanks. ValueName swaps the
 * parser's type words for a placeholder taken from the option, and ShortUsage builds the text for
 * a bare call without any formatter.
 */
#include "cli/help_format.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/version_text.h"

namespace cli {
namespace {

// Also the width ShortUsage wraps to, whatever the terminal.
constexpr std::size_t kMaxWidth = 80;
// Narrower terminals than this still get a readable page.
constexpr std::size_t kMinWidth = 40;
// Descriptions start at this column; the constructor sets it as the base formatter's column width.
constexpr std::size_t kNameColumn = 30;

// The type words the parser shows when a command names no placeholder.
bool IsParserTypeWord(std::string_view word) {
  // An empty type, or one starting with '[', also counts, so ValueName then builds a placeholder
  // of its own.
  static constexpr std::string_view kWords[] = {"TEXT", "INT",  "UINT",   "FLOAT", "BOOLEAN",
                                                "CHAR", "ENUM", "NUMBER", "VALUE"};
  return word.empty() || word.front() == '[' ||
         std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Appends one line of text, broken at blanks before `width`.
void WrapLine(std::string_view line, std::size_t width, std::size_t indent, std::string& out) {
  // Leading blanks are copied as they stand, so the first line keeps its indent; a line of blanks
  // only is copied whole and adds no words.
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) start = line.size();
  out.append(line.substr(0, start));
  std::size_t column = start;
  bool line_empty = true;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view word = line.substr(start, end - start);
    // A word moves to a new line only when the current line already has one, so a word wider than
    // the width stays whole. Example, width 10 and indent 2, "aaa bbb ccc": aaa ends at column 3
    // and bbb at 7, but ccc would end at 11, so it starts a new line as "  ccc".
    if (!line_empty && column + 1 + word.size() > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (!line_empty) {
      out += ' ';
      ++column;
    }
    out.append(word);
    column += word.size();
    line_empty = false;
    // Runs of blanks between words collapse to a single one.
    start = line.find_first_not_of(' ', end);
    if (start == std::string_view::npos) start = line.size();
  }
}

}  // namespace

std::size_t HelpWidth() {
  winsize size{};
  // When standard output is no terminal the ioctl fails and the width is 80; a terminal of 100
  // columns gives 80, one of 30 gives 40.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return std::clamp<std::size_t>(size.ws_col, kMinWidth, kMaxWidth);
  return kMaxWidth;
}

std::string WrapText(std::string_view text, std::size_t width, std::size_t indent) {
  std::string out;
  std::size_t start = 0;
  // The <= lets a trailing newline produce a last, empty line, so the output keeps it: "a\n" gives
  // "a", then "\n", then nothing.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Lines that fit are copied untouched, their blanks included.
    if (line.size() <= width)
      out.append(line);
    else
      WrapLine(line, width, indent, out);
    if (last) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

std::string ValueName(const CLI::Option& option) {
  std::string type = option.get_type_name();
  // Drops everything from the first colon, so only the first word of the type name is compared.
  type = type.substr(0, type.find(':'));
  if (!IsParserTypeWord(type)) return type;
  // A positional's row already shows its name.
  const std::vector<std::string>& long_names = option.get_lnames();
  // An option whose type name was set to empty also gets no placeholder; the list command relies
  // on this for its NSF argument.
  if (option.get_type_name().empty() || option.get_positional()) return "";
  if (long_names.empty()) return "VALUE";
  std::string name = long_names.front();
  // Dashes become underscores and letters capitals: a long name "max-size" gives MAX_SIZE.
  for (char& c : name)
    c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

HelpFormatter::HelpFormatter(std::size_t width) : width_(width) {
  // The base formatter's column_width_ is what Row pads names to and indents wrapped descriptions
  // by.
  column_width(kNameColumn);
  label("SUBCOMMAND", "COMMAND");
}

std::string HelpFormatter::Row(const std::string& name, const std::string& description) const {
  std::string row = "  " + name;
  if (description.empty()) return row + "\n";
  // The description keeps its own column; a long name gets a line of its own.
  if (row.size() + 2 > column_width_)
    row += "\n" + std::string(column_width_, ' ');
  else
    row.append(column_width_ - row.size(), ' ');
  // The description gets the rest of the width, but at least 20: at 80 columns it gets 50, at 40
  // columns 20, so on narrow terminals rows run past the width.
  const std::size_t text_width = width_ > column_width_ + 20 ? width_ - column_width_ : 20;
  std::string text = WrapText(description, text_width, 0);
  std::string indented;
  // After each line break of the wrapped text come the column's blanks, so continuation lines
  // start under the description.
  for (char c : text) {
    indented += c;
    if (c == '\n') indented.append(column_width_, ' ');
  }
  return row + indented + "\n";
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool is_positional) const {
  return Row(make_option_name(option, is_positional) + make_option_opts(option),
             make_option_desc(option));
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  // An option's own option text replaces everything computed below, including the env, needs and
  // excludes parts.
  if (!option->get_option_text().empty()) return " " + option->get_option_text();
  std::string opts;
  // A flag reads no value and names none.
  if (option->get_type_size() != 0 && option->get_expected_max() != 0) {
    const std::string value = ValueName(*option);
    if (!value.empty()) opts += " " + value;
    if (!option->get_default_str().empty()) opts += "=" + option->get_default_str();
    // A vector option shows " ..."; one that takes a fixed count above one shows " x N" with that
    // count.
    if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
      opts += " ...";
    else if (option->get_expected_min() > 1)
      opts += " x " + std::to_string(option->get_expected());
    if (option->get_required()) opts += " REQUIRED";
  }
  // These parts are added for flags too.
  if (!option->get_envname().empty()) opts += " (env: " + option->get_envname() + ")";
  if (!option->get_needs().empty()) {
    opts += " needs:";
    for (const CLI::Option* other : option->get_needs()) opts += " " + other->get_name();
  }
  if (!option->get_excludes().empty()) {
    opts += " excludes:";
    for (const CLI::Option* other : option->get_excludes()) opts += " " + other->get_name();
  }
  return opts;
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  return Row(command->get_display_name(true), command->get_description());
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  return WrapText(CLI::Formatter::make_description(app), width_, 0);
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  // Usage lines that wrap continue four blanks in.
  return WrapText(CLI::Formatter::make_usage(app, std::move(name)), width_, 4);
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  std::string footer = app->get_footer();
  std::string text;
  if (!footer.empty()) {
    // A footer line that starts indented keeps its indent when it wraps.
    std::size_t start = 0;
    // Each footer line is wrapped on its own, with its own leading blanks as the indent of its
    // wrapped lines.
    while (start <= footer.size()) {
      std::size_t end = footer.find('\n', start);
      if (end == std::string::npos) end = footer.size();
      const std::string line = footer.substr(start, end - start);
      text +=
          WrapText(
              line, width_,
              line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' ')) +
          "\n";
      start = end + 1;
    }
    text += "\n";
  }
  // Every page ends with the bug report line, even without a footer; a footer is set off from it
  // by a blank line.
  return text + app::BugReportLine() + "\n";
}

void UseHelpFormatter(CLI::App& app, std::size_t width) {
  auto formatter = std::make_shared<HelpFormatter>(width);
  // One formatter object, held by a shared pointer, serves every page; subcommands added after
  // this call are not given it.
  app.formatter(formatter);
  for (CLI::App* command : app.get_subcommands({})) command->formatter(formatter);
}

std::string ShortUsage(const CLI::App& app) {
  std::string commands;
  for (const CLI::App* command : app.get_subcommands({}))
    commands += (commands.empty() ? "" : ", ") + command->get_name();
  const std::string& name = app.get_name();
  // Wrapped to the maximum width rather than the terminal's, with the wrapped lines indented two
  // blanks.
  return WrapText("Usage: " + name + " COMMAND [OPTIONS] [ARGUMENTS]\nThe commands: " + commands +
                      ".\nRun `" + name + " --help` for more, `" + name +
                      " COMMAND --help` for the options of one command.\n",
                  kMaxWidth, 2);
}

}  // namespace cli
