// The choices of `pellitrane convert`, as the export options and advanced
// settings dialogs would make them, and their checks.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "app/lotus_notes_app.h"

namespace cli {

struct ConvertOptions {
  std::string output;
  std::vector<std::string> nsf_files;
  std::string files_from;           // a list of NSF paths, one a line; "-" = stdin
  bool files_from_given = false;    // --files-from was given, also with an empty name
  bool null_separated = false;      // the list's paths end in NUL, not a line end
  std::string shard;                // "I/N": only the I-th of N shares of the files
  bool shard_given = false;         // --shard was given, also with an empty value
  bool resume = false;              // skip databases an earlier run finished
  std::string period;               // list text or short name; "" = All Time
  std::vector<std::string> ranges;  // "START..END", ISO dates
  bool exclude_all_folder = false;
  bool remove_encryption = false;
  bool save_doclink = false;
  bool save_internet_header = false;
  std::string smtp_pattern;  // 0-7 or the pattern text
  std::string smtp_domain;
  std::string address_csv;
  std::vector<std::string> map_folders;  // "NAME=NEW"
  std::vector<std::string> folders;      // only these folders (checked-folders route)
  std::string log_dir;
  std::string codepage;
  bool eml = false;
  bool maildir = false;       // mail and tasks into a Maildir++ tree
  std::string to;             // imap[s]://USER@HOST[:PORT]/[PREFIX]
  std::string to_dav;         // https://USER@HOST[:PORT]/[PATH], CalDAV and CardDAV
  std::string ca_file;        // the CA to trust instead of the system's
  std::string password_file;  // the server's password, first line
  std::string token_file;     // --oauth2-token-file: an OAuth2 token instead
  std::string layout;         // "standard" (default) or "classic"
  std::string vcard;          // "3.0" (default) or "4.0"
  bool combine = false;       // one .ics and one .vcf per folder
  std::string tree;           // "folders" (default) or "thunderbird"
  bool quiet = false;
  bool verbose = false;  // every event line, one per document
  unsigned jobs = 0;     // databases converted at once; 0 = one per core
};

// How many databases `pellitrane convert` converts at once: `jobs`, or
// when it is 0 the number of cores; never more than there are databases.
unsigned ConvertWorkers(unsigned jobs, size_t databases);

// The index of a predefined period given by its list text ("Last 3 month
// Items") or short name ("last-3-months"), case-insensitive; -1 when unknown.
int PeriodIndex(const std::string& text);

// `message` with the system's reason for `error` (an errno value) after a
// colon; `message` alone when `error` is 0.
std::string WithReason(const std::string& message, int error);

// The short names of the ten periods, in list order.
extern const char* const kPeriodShortNames[10];

// Applies the options to the settings the way the two dialogs do: the
// advanced settings start over, then each choice is checked with the
// dialogs' rules and written. Returns "" on success, else the message to
// show (the dialog's own text where it has one). `now` fixes "today" for
// the predefined periods.
std::string ApplyConvertOptions(const ConvertOptions& options, app::CLotusNotesApp& settings,
                                const std::tm& now);

}  // namespace cli
