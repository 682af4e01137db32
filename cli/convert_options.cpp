/*
 * Turns the command-line choices of a convert run into application settings, in the order the
 * dialogs would apply them. The destination folder is created and checked first, then the dates go
 * through the save-filter rules and the advanced settings through their own rules. The output,
 * format and server choices are checked last, against each other, and written. Each step returns a
 * message on the first refusal and "" when all is accepted, so a refusal skips the steps after it.
 * The rule objects report through KeptMessage, whose last text becomes the refusal, while
 * ConvertWorkers sizes the worker count from the usable CPUs.
 */
#include "cli/convert_options.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "cli/mail_server_options.h"
#include "engine/advance_setting_rules.h"
#include "engine/export_options.h"
#include "engine/save_filter_rules.h"
#include "notes/csv_address_map.h"
#include "notes/setting_rules.h"
#include "sys/civil_time.h"

namespace cli {

// PeriodIndex reads this array in step with engine::kPredefinedPeriods, up to
// engine::kPredefinedPeriodCount entries, so entry i must name the same period as list entry i.
const char* const kPeriodShortNames[10] = {
    "all-time",      "last-1-week",   "last-2-weeks", "last-3-weeks", "last-3-months",
    "last-6-months", "last-9-months", "last-1-year",  "last-2-years", "last-3-years"};

namespace {

// Lowers a copy, since the argument is taken by value; the cast to unsigned char keeps
// std::tolower defined for bytes above 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Parses an ISO date "YYYY-MM-DD" as the date pickers give it: midnight
// of that day.
bool ParseIsoDate(const std::string& text, std::tm& date) {
  int y, m, d;
  char tail;
  // The extra %c catches trailing text: "2011-03-08" fills three fields and returns 3, while
  // "2011-03-08x" fills four and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  // sscanf accepts any numbers in the fields, so the calendar check of the day is left to
  // app::OleDateTime.
  if (!app::OleDateTime::FromParts(y, m, d).IsValid()) return false;
  date = sys::CivilTime{y, m, d}.Fields();
  return true;
}

// The dialogs' message boxes for the command line: it keeps the last text
// the rules show.
class KeptMessage : public sys::Prompter {
 public:
  // Keeps only the latest text; callers clear Text before a step when they must tell whether that
  // step spoke.
  void ShowMessage(const std::string& text, const std::string&, sys::PromptIcon) override {
    Text = text;
  }
  // Every question is answered yes, so a rule that asks for confirmation goes ahead without a
  // user.
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  std::string Text;
};

// The destination and the dates, as the export options dialog takes them.
std::string ApplyExportOptions(const ConvertOptions& options, const std::string& destination,
                               app::CLotusNotesApp& settings, const std::tm& now) {
  // Checked before any rule is opened, so a conflict changes nothing in `settings`.
  if (!options.period.empty() && !options.ranges.empty())
    return "Choose either --period or --range, not both.";
  KeptMessage message;
  sys::NoFileChooser dialogs;
  engine::SaveFilterRules rules(settings, message, dialogs);
  // Open loads the rules' state, with `now` as today, before the fields below overwrite it.
  rules.Open(now);
  rules.Destination = destination;
  if (!options.ranges.empty()) {
    rules.ChooseManual(true);
    for (const std::string& text : options.ranges) {
      const size_t dots = text.find("..");
      // Splits at the first "..": "2011-03-08..2011-03-09" gives start "2011-03-08" and end
      // "2011-03-09". A missing "..", or either side not a date, returns the usage text.
      if (dots == std::string::npos || !ParseIsoDate(text.substr(0, dots), rules.Start) ||
          !ParseIsoDate(text.substr(dots + 2), rules.End))
        return "Not a date range: \"" + text +
               "\" (expected START..END, e.g. 2011-03-08..2011-03-09).";
      rules.Add();
      // Text is never cleared in this loop, so the first text a range's Add shows stops the loop,
      // and later ranges are not tried.
      if (!message.Text.empty()) return message.Text;
    }
  } else if (!options.period.empty()) {
    rules.PeriodIndex = PeriodIndex(options.period);
    if (rules.PeriodIndex < 0) {
      std::string known;
      for (const char* name : kPeriodShortNames)
        known += std::string(known.empty() ? "" : ", ") + name;
      return "Unknown period \"" + options.period + "\"; the periods are " + known + ".";
    }
  }
  // When Ok refuses, the kept text is its reason.
  return rules.Ok(now) ? "" : message.Text;
}

// "0 Firstname@domainname, 1 Lastname@domainname, ...".
std::string SmtpPatternList() {
  std::string list;
  // Lists the first eight patterns, the same count the lookup in ApplyAdvancedSettings reads, so
  // the number shown for each is the number --smtp-pattern accepts.
  for (int i = 0; i < 8; ++i)
    list += std::string(i ? ", " : "") + std::to_string(i) + " " + app::kSmtpPatterns[i];
  return list;
}

// The advanced settings, as their dialog takes them: database options,
// address translation by pattern or CSV file, and folder mapping.
std::string ApplyAdvancedSettings(const ConvertOptions& options, app::CLotusNotesApp& settings) {
  bool smtp = !options.smtp_pattern.empty() || !options.smtp_domain.empty();
  if (smtp && !options.address_csv.empty())
    return "Choose either --smtp-pattern/--smtp-domain or --address-csv, not both.";
  // Comparing the two empty flags acts as an exclusive or: only one of pattern and domain given.
  // The message names the one that is missing.
  if (options.smtp_pattern.empty() != options.smtp_domain.empty())
    return options.smtp_pattern.empty()
               ? "--smtp-domain needs --smtp-pattern (" + SmtpPatternList() + ")."
               : "--smtp-pattern needs --smtp-domain (the domain of the addresses, e.g. "
                 "example.com).";
  KeptMessage message;
  sys::NoFileChooser dialogs;
  engine::AdvanceSettingRules rules(settings, message, dialogs);
  rules.Open();
  rules.ExcludeAllFolder = options.exclude_all_folder;
  rules.RemoveEncryption = options.remove_encryption;
  rules.SaveDocLink = options.save_doclink;
  rules.SaveInternetHeader = options.save_internet_header;
  if (smtp) {
    int index = -1;
    // A pattern matches by its number, "0" to "7", or by its text in any letter case; if several
    // match, the last one wins.
    for (int i = 0; i < 8; ++i)
      if (options.smtp_pattern == std::to_string(i) ||
          Lower(options.smtp_pattern) == Lower(app::kSmtpPatterns[i]))
        index = i;
    if (index < 0)
      return "Unknown SMTP pattern \"" + options.smtp_pattern + "\"; the patterns are " +
             SmtpPatternList() + ".";
    rules.Translate = true;
    rules.ChooseSmtpManually();
    rules.FormatIndex = index;
    rules.Domain = options.smtp_domain;
  } else if (!options.address_csv.empty()) {
    rules.Translate = true;
    rules.ChooseCsvFile();
    rules.CsvPath = options.address_csv;
  }
  // A NAME with no "=" keeps the whole text as the name and saves an empty new name.
  for (const std::string& text : options.map_folders) {
    const size_t eq = text.find('=');
    const std::string name = eq == std::string::npos ? text : text.substr(0, eq);
    // Folder names are matched without regard to letter case.
    int index = -1;
    for (int i = 0; i < static_cast<int>(std::size(app::kSystemFolderNames)); ++i)
      if (Lower(name) == Lower(app::kSystemFolderNames[i])) index = i;
    if (index < 0) {
      std::string known;
      for (const char* folder : app::kSystemFolderNames)
        known += std::string(known.empty() ? "" : ", ") + folder;
      return "Cannot map \"" + name + "\": the folders that can be renamed are " + known + ".";
    }
    rules.FolderMapping = true;
    rules.ChooseFolder(index);
    rules.NewFolderName = eq == std::string::npos ? "" : text.substr(eq + 1);
    // Cleared so the check below sees only this folder's text: only
    // notes::kFolderMappingSavedMessage lets the loop go on.
    message.Text.clear();
    rules.SaveFolderName();
    if (message.Text != notes::kFolderMappingSavedMessage) return message.Text;
  }
  // Cleared so the last folder's saved message is not taken as a refusal from Ok.
  message.Text.clear();
  return rules.Ok() ? "" : message.Text;
}

// The processors this process may run on: a batch system (a Slurm task, a
// container's CPU set, taskset) often grants fewer than the machine has.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A pid of 0 reads this process's own mask. If the call fails or the mask counts no CPUs, the
  // hardware count is used, and max keeps it at least 1 since hardware_concurrency may return 0.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Makes `path` and its missing parents, as mkdir -p does; the refusal,
// with the system's reason, when that fails.
std::string MakeFolders(const std::string& path, const std::string& what) {
  std::error_code error;
  // A file of that name is refused by the caller as not a folder.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return "";
  // The error_code overload reports failure in `error` instead of throwing.
  std::filesystem::create_directories(path, error);
  if (!error) return "";
  return what + " " + path + " cannot be created: " + error.message() + ".";
}

}  // namespace

std::string WithReason(const std::string& message, int error) {
  return error == 0 ? message : message + ": " + std::strerror(error);
}

int PeriodIndex(const std::string& text) {
  std::string lower = Lower(text);
  for (int i = 0; i < engine::kPredefinedPeriodCount; ++i)
    if (lower == kPeriodShortNames[i] || lower == Lower(engine::kPredefinedPeriods[i])) return i;
  return -1;
}

std::string ApplyConvertOptions(const ConvertOptions& options, app::CLotusNotesApp& settings,
                                const std::tm& now) {
  struct stat st;
  if (options.output.empty()) return "the destination folder (-o DIR) is empty.";
  // The folder is made before it is checked, so a new path passes the stat below.
  std::string message = MakeFolders(options.output, "the destination folder");
  if (!message.empty()) return message;
  // stat follows links, so a link to a folder is accepted.
  if (::stat(options.output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "the destination " + options.output + " is not a folder.";
  std::string destination;
  message = engine::ValidateDestination(options.output, destination);
  // WithReason adds the errno text after ValidateDestination, or nothing when errno is 0.
  if (!message.empty()) return WithReason(message, errno);
  // Creating files in a folder needs both write and search permission on it.
  if (::access(destination.c_str(), W_OK | X_OK) != 0)
    return WithReason("The destination folder " + destination + " cannot be written", errno) + ".";
  if (!(message = ApplyExportOptions(options, destination, settings, now)).empty()) return message;
  // A run over all files: the "Exclude All Folder" box is the user's.
  settings.PreviewMode = 0;
  if (!(message = ApplyAdvancedSettings(options, settings)).empty()) return message;

  try {
    // An empty --codepage takes the name from the environment; an unknown name throws
    // sys::UnknownCodePage, whose text becomes the refusal.
    settings.Settings.AnsiCodePage = sys::CodePage(
        options.codepage.empty() ? sys::CodePage::NameFromEnvironment() : options.codepage);
  } catch (const sys::UnknownCodePage& e) {
    return e.what();
  }
  if (!options.log_dir.empty()) {
    if (!(message = MakeFolders(options.log_dir, "the log folder")).empty()) return message;
    if (::stat(options.log_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return "the log folder " + options.log_dir + " is not a folder.";
    settings.LogFolder = options.log_dir;
  }
  settings.Settings.SkipFinishedDatabases = options.resume;
  settings.Settings.MboxMode = options.eml ? 0 : 1;
  // Checked after MboxMode is written; a refusal here still ends the whole run.
  if (options.eml && options.maildir) return "--eml and --maildir cannot be given together.";
  settings.Settings.MailDestination =
      options.maildir ? app::MailDestinationKind::Maildir : app::MailDestinationKind::Files;
  if (!(message = ApplyMailServerOptions(options, settings)).empty()) return message;
  // An empty value means the default, and the vCard and tree choices below also accept "".
  if (options.layout.empty() || options.layout == "standard")
    settings.Settings.OutputLayout = app::OutputLayout::Standard;
  else if (options.layout == "classic")
    settings.Settings.OutputLayout = app::OutputLayout::Classic;
  else
    return "The layout " + options.layout + " is not known: use standard or classic.";
  if (options.vcard.empty() || options.vcard == "3.0" || options.vcard == "3")
    settings.Settings.VcardVersion = 3;
  else if (options.vcard == "4.0" || options.vcard == "4")
    settings.Settings.VcardVersion = 4;
  else
    return "The vCard version " + options.vcard + " is not known: use 3.0 or 4.0.";
  // Checks the given text, not the version, so even an explicit "3.0" is refused with the classic
  // layout.
  if (!options.vcard.empty() && settings.Settings.OutputLayout == app::OutputLayout::Classic)
    return "--vcard chooses the cards of the standard layout; the classic layout keeps its own.";
  if (options.combine && settings.Settings.OutputLayout == app::OutputLayout::Classic)
    return "--combine writes the files of the standard layout; the classic layout keeps one file "
           "per entry.";
  settings.Settings.CombineFiles = options.combine;
  if (options.tree.empty() || options.tree == "folders")
    settings.Settings.Tree = app::OutputTree::Folders;
  else if (options.tree == "thunderbird")
    settings.Settings.Tree = app::OutputTree::Thunderbird;
  else
    return "The tree " + options.tree + " is not known: use folders or thunderbird.";
  // Thunderbird's tree is refused with the classic layout, with any other mail target, and with a
  // folder subset.
  if (settings.Settings.Tree == app::OutputTree::Thunderbird) {
    if (settings.Settings.OutputLayout == app::OutputLayout::Classic)
      return "--tree thunderbird is a tree of the standard layout; the classic layout keeps its "
             "own.";
    if (options.eml || options.maildir || !options.to.empty())
      return "--tree thunderbird writes MBOX files: it cannot be given with --eml, --maildir or "
             "--to.";
    if (!options.folders.empty())
      return "--tree thunderbird writes whole databases: it cannot be given with --folder.";
  }
  return "";
}

unsigned ConvertWorkers(unsigned jobs, size_t databases) {
  // Example: jobs 0 on 8 usable CPUs with 3 databases gives 3 workers; with 0 databases, max keeps
  // it at 1.
  unsigned workers = jobs != 0 ? jobs : UsableProcessors();
  if (databases < workers) workers = static_cast<unsigned>(std::max<size_t>(databases, 1));
  return workers;
}

}  // namespace cli
