#include "cli/convert_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/export_options.h"
#include "notes/csv_address_map.h"
#include "notes/setting_rules.h"

namespace cli {

const char* const kPeriodShortNames[10] = {
    "all-time",      "last-1-week",   "last-2-weeks", "last-3-weeks", "last-3-months",
    "last-6-months", "last-9-months", "last-1-year",  "last-2-years", "last-3-years"};

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Parses an ISO date "YYYY-MM-DD".
bool ParseIsoDate(const std::string& text, app::OleDateTime& date) {
  int y, m, d;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  date = app::OleDateTime::FromParts(y, m, d);
  return date.IsValid();
}

std::string ApplyDateRanges(const ConvertOptions& options, app::CLotusNotesApp& settings,
                            const std::tm& now) {
  settings.DateRanges.clear();
  if (!options.period.empty() && !options.ranges.empty())
    return "Choose either --period or --range, not both.";
  if (!options.ranges.empty()) {
    for (const std::string& text : options.ranges) {
      size_t dots = text.find("..");
      app::DateRange range;
      if (dots == std::string::npos || !ParseIsoDate(text.substr(0, dots), range.Start) ||
          !ParseIsoDate(text.substr(dots + 2), range.End))
        return "Not a date range: \"" + text + "\" (expected START..END, e.g. 2011-03-08..2011-03-09).";
      if (range.Start.Value > range.End.Value) return engine::kEndBeforeStartMessage;
      settings.DateRanges.push_back(range);
    }
    return "";
  }
  if (options.period.empty()) return "";
  int index = PeriodIndex(options.period);
  if (index < 0) {
    std::string known;
    for (const char* name : kPeriodShortNames) known += std::string(known.empty() ? "" : ", ") + name;
    return "Unknown period \"" + options.period + "\"; the periods are " + known + ".";
  }
  if (auto range = engine::PredefinedPeriodRange(index, now)) settings.DateRanges.push_back(*range);
  return "";
}

// "0 Firstname@domainname, 1 Lastname@domainname, ...".
std::string SmtpPatternList() {
  std::string list;
  for (int i = 0; i < 8; ++i)
    list += std::string(i ? ", " : "") + std::to_string(i) + " " + app::kSmtpPatterns[i];
  return list;
}

std::string ApplyAddressTranslation(const ConvertOptions& options,
                                    app::CLotusNotesApp& settings) {
  bool smtp = !options.smtp_pattern.empty() || !options.smtp_domain.empty();
  if (smtp && !options.address_csv.empty())
    return "Choose either --smtp-pattern/--smtp-domain or --address-csv, not both.";
  if (options.smtp_pattern.empty() != options.smtp_domain.empty())
    return options.smtp_pattern.empty()
               ? "--smtp-domain needs --smtp-pattern (" + SmtpPatternList() + ")."
               : "--smtp-pattern needs --smtp-domain (the domain of the addresses, e.g. "
                 "example.com).";
  if (smtp) {
    int index = -1;
    for (int i = 0; i < 8; ++i)
      if (options.smtp_pattern == std::to_string(i) ||
          Lower(options.smtp_pattern) == Lower(app::kSmtpPatterns[i]))
        index = i;
    if (index < 0)
      return "Unknown SMTP pattern \"" + options.smtp_pattern + "\"; the patterns are " +
             SmtpPatternList() + ".";
    settings.TranslateAddresses = 1;
    if (auto error = notes::SmtpDomainError(options.smtp_domain)) return *error;
    settings.SmtpPatternIndex = index;
    settings.UseSmtpPattern = 1;
    settings.SmtpDomain = options.smtp_domain;
  } else if (!options.address_csv.empty()) {
    settings.TranslateAddresses = 1;
    std::string message = notes::LoadCsvAddressMap(options.address_csv, settings);
    if (!message.empty()) return message;
  }
  return "";
}

std::string ApplyFolderMapping(const ConvertOptions& options, app::CLotusNotesApp& settings) {
  if (options.map_folders.empty()) return "";
  for (const std::string& text : options.map_folders) {
    size_t eq = text.find('=');
    std::string name = eq == std::string::npos ? text : text.substr(0, eq);
    // Folder names are matched without regard to letter case.
    for (const char* folder : app::kSystemFolderNames)
      if (Lower(name) == Lower(folder)) name = folder;
    if (settings.FolderNameMap.find(name) == settings.FolderNameMap.end()) {
      std::string known;
      for (const char* folder : app::kSystemFolderNames) known += std::string(known.empty() ? "" : ", ") + folder;
      return "Cannot map \"" + name + "\": the folders that can be renamed are " + known + ".";
    }
    std::string new_name = eq == std::string::npos ? "" : text.substr(eq + 1);
    if (auto error = notes::FolderNameError(new_name)) return *error;
    settings.FolderNameMap[name] = new_name;
  }
  if (auto error = notes::FolderMappingError(settings.FolderNameMap)) return *error;
  settings.FolderMappingEnabled = 1;
  return "";
}

}  // namespace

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
  if (::stat(options.output.c_str(), &st) != 0)
    return "the destination folder " + options.output + " does not exist; create it first.";
  if (!S_ISDIR(st.st_mode))
    return "the destination " + options.output + " is not a folder.";
  std::string destination;
  std::string message = engine::ValidateDestination(options.output, destination);
  if (!message.empty()) return message;
  if (::access(destination.c_str(), W_OK | X_OK) != 0)
    return "The destination folder " + destination + " cannot be written.";
  settings.DestinationFolder = destination;

  if (!(message = ApplyDateRanges(options, settings, now)).empty()) return message;

  settings.ResetAdvancedSettings();
  settings.ExportAllView = options.exclude_all_folder ? 0 : 1;
  settings.RemoveEncryption = options.remove_encryption;
  settings.SaveDocLink = options.save_doclink;
  settings.SaveInternetHeader = options.save_internet_header;
  if (!(message = ApplyAddressTranslation(options, settings)).empty()) return message;
  if (!(message = ApplyFolderMapping(options, settings)).empty()) return message;

  try {
    settings.AnsiCodePage = sys::CodePage(
        options.codepage.empty() ? sys::CodePage::NameFromEnvironment() : options.codepage);
  } catch (const sys::UnknownCodePage& e) {
    return e.what();
  }
  if (!options.log_dir.empty()) {
    struct stat st;
    if (::stat(options.log_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return "The log folder " + options.log_dir + " does not exist.";
    settings.LogFolder = options.log_dir;
  }
  settings.MboxMode = options.eml ? 0 : 1;
  if (options.layout.empty() || options.layout == "standard")
    settings.OutputLayout = app::OutputLayout::Standard;
  else if (options.layout == "classic")
    settings.OutputLayout = app::OutputLayout::Classic;
  else
    return "The layout " + options.layout + " is not known: use standard or classic.";
  return "";
}

}  // namespace cli
