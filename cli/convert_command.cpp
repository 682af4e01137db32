// `pellitrane convert [options] --output DIR NSF...`: converts every folder
// of every given database, as "Export" in the main window does.
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/convert_options.h"
#include "cli/file_list.h"
#include "cli/problem_line.h"
#include "cli/run_verdict.h"
#include "cli/shard.h"
#include "cli/terminal.h"
#include "cli/tree_scan.h"
#include "engine/job_runner.h"
#include "engine/selected_export.h"
#include "engine/run_log.h"
#include "sys/write_failure.h"

namespace cli {
namespace {

// Makes the path absolute and removes "." and ".." parts without looking at the disk, so
// "mail/../a.nsf" run from /home/u becomes "/home/u/a.nsf"; if that fails, the path is kept as
// given.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  return ec ? path : absolute;
}

// The checked-folders route: the preview scan fills the folder tree, every
// folder is unticked and each named one ticked as a click on its box would.
// False, with the message printed, when a name matches no folder.
bool TickNamedFolders(engine::JobRunner& runner, const std::string& nsf,
                      const std::vector<std::string>& names, engine::CXHtmlTree& tree) {
  // The scan fills `tree` with the database's folders; the ticks below only work on what it put
  // there.
  if (!ScanIntoTree(runner, nsf, tree)) {
    std::cerr << "pellitrane convert: " << nsf << ": the database cannot be opened.\n";
    return false;
  }
  const engine::FolderTree::Node root = tree.GetRootItem();
  // Unticking the root clears every folder below it, so only the names given end up ticked.
  tree.SetCheck(root, false);
  std::vector<std::string> unknown;
  for (const std::string& name : names) {
    // Names that match no folder are collected rather than stopping at the first one, so one
    // message lists all of them.
    if (engine::FolderTree::Node item = engine::FindFolderItem(tree, name))
      tree.SetCheck(item, true);
    else
      unknown.push_back(name);
  }
  if (unknown.empty()) return true;
  for (const std::string& name : unknown)
    std::cerr << "pellitrane convert: " << nsf << " has no folder \"" << name << "\".\n";
  std::cerr << "Its folders are:\n";
  // The folder names are printed so that the user can pick a valid --folder value without running
  // a separate scan.
  for (const std::string& name : engine::FolderItemNames(tree)) std::cerr << "  " << name << "\n";
  return false;
}

// "Shard 1/3: 7 of 20 databases".
std::string ShardLine(const Shard& shard, size_t selected, size_t listed) {
  // Uses the shard's own index, so `--shard 1/3` with 7 of 20 databases selected gives "Shard 1/3:
  // 7 of 20 databases".
  return "Shard " + std::to_string(shard.Index) + "/" + std::to_string(shard.Count) + ": " +
         std::to_string(selected) + " of " + std::to_string(listed) + " databases";
}

// The databases a run converts, as the command line and its file list name
// them.
struct RunDatabases {
  // The paths this run converts, after the shard has been taken.
  std::vector<std::string> NsfFiles;
  // How many the command line and the file list named before the shard
  // was taken.
  size_t Listed = 0;
  // Set only when --shard was given and parsed.
  std::optional<Shard> TakenShard;
  // --folder given: the named folders of the one database are converted.
  bool CheckedFolders = false;
};

// The databases of the command line and of its file list, the share of them
// this run takes, and whether named folders are converted; nothing, with the
// message printed, when the options do not go together.
std::optional<RunDatabases> ListDatabases(const ConvertOptions& options) {
  RunDatabases databases;
  std::vector<std::string>& nsf_files = databases.NsfFiles;
  // Starts from the command-line paths; a file list is read into the same vector.
  nsf_files = options.nsf_files;
  std::string message;
  // --files-from was given, but its value is empty.
  if (options.files_from_given && options.files_from.empty()) {
    std::cerr << "pellitrane convert: --files-from needs the name of a file list (- reads "
                 "standard input).\n";
    return std::nullopt;
  }
  // --null only says how the file list is separated, so it is refused without one.
  if (options.null_separated && !options.files_from_given) {
    std::cerr << "pellitrane convert: --null tells how the list of --files-from is separated; "
                 "give --files-from FILE too.\n";
    return std::nullopt;
  }
  // Lines or NUL bytes separate the list according to --null; ReadFileList supplies the message
  // when the list cannot be read.
  if (options.files_from_given &&
      !ReadFileList(options.files_from, std::cin,
                    options.null_separated ? ListSeparator::Nul : ListSeparator::Line, nsf_files,
                    message)) {
    std::cerr << "pellitrane convert: " << message << "\n";
    return std::nullopt;
  }
  // The hint depends on whether a file list was given: without one it suggests --files-from, with
  // one it names the list that held no paths.
  if (nsf_files.empty()) {
    std::cerr << "pellitrane convert: no database to convert: give NSF paths"
              << (!options.files_from_given
                      ? " or --files-from FILE"
                      : " (the file list " + options.files_from + " holds none)")
              << ".\n";
    return std::nullopt;
  }
  // Counted before the shard is taken, so the shard line can say how many were listed in total.
  databases.Listed = nsf_files.size();
  std::optional<Shard>& shard = databases.TakenShard;
  if (options.shard_given) {
    // The parsed shard is assigned straight into databases.TakenShard; an empty result means the
    // text was not a valid I/N.
    if (!(shard = ParseShard(options.shard, message))) {
      std::cerr << "pellitrane convert: " << message << "\n";
      return std::nullopt;
    }
    // Narrows the list to this run's share; the other runs take the rest.
    nsf_files = SelectShard(nsf_files, *shard);
  }
  databases.CheckedFolders = !options.folders.empty();
  // Ticking folders needs one known database, which a shard or the skipping done by --resume could
  // take away.
  if (databases.CheckedFolders && (shard || options.resume)) {
    std::cerr << "pellitrane convert: --folder converts folders of one database; it does not "
                 "go with --shard or --resume.\n";
    return std::nullopt;
  }
  // The shard has already been refused above, so this is the count the user gave.
  if (databases.CheckedFolders && nsf_files.size() != 1) {
    std::cerr << "pellitrane convert: --folder names folders of one database; " << nsf_files.size()
              << " NSF files were given.\n";
    return std::nullopt;
  }
  return databases;
}

// How the terminal shows the run's progress: redrawn on a terminal, as
// much as --quiet or --verbose asks for, over the run's databases.
TerminalProgress::Options ProgressOptions(const ConvertOptions& options,
                                          const std::vector<std::string>& nsf_files,
                                          app::CLotusNotesApp& app) {
  TerminalProgress::Options progress_options;
  // Redraws in place only when standard error is a terminal; otherwise progress is written line by
  // line.
  progress_options.Redraw = StderrIsTerminal();
  progress_options.Width = TerminalWidth();
  progress_options.Level = options.quiet     ? Verbosity::Quiet
                           : options.verbose ? Verbosity::Verbose
                                             : Verbosity::Normal;
  // The same absolute form that ConvertDatabases gives each database, so the progress names match
  // the paths the workers report.
  for (const std::string& nsf : nsf_files) progress_options.Databases.push_back(AbsolutePath(nsf));
  // Reads the app's counters each time it is called, so the total grows as the run proceeds; every
  // document ends up written, filtered out or failed.
  progress_options.DocumentsDone = [&app] {
    return app.DocumentsWritten + app.DocumentsFilteredOut + app.DocumentsFailed;
  };
  return progress_options;
}

// Runs the job (the checked folders of `tree`, or every folder of each
// database, by as many workers as --jobs allows) to its end, showing it on
// `progress`.
engine::JobResult ConvertDatabases(engine::JobRunner& runner, TerminalProgress& progress,
                                   engine::CXHtmlTree& tree, const RunDatabases& databases,
                                   unsigned jobs, app::CLotusNotesApp& app) {
  engine::JobHost host;
  // The terminal progress takes three roles: it receives progress, it receives events, and it
  // answers prompts.
  host.Progress = &progress;
  host.Events = &progress;
  host.Prompter = &progress;
  engine::JobResult result;
  // `result` is captured by reference; this is valid because runner.Wait() below returns before
  // `result` is returned.
  host.Finished = [&result](const engine::JobResult& r) { result = r; };
  if (databases.CheckedFolders) {
    // Uses the tree that TickNamedFolders filled and ticked.
    runner.StartSelectedExport(tree, app.DestinationFolder, std::move(host));
  } else {
    std::vector<engine::NsfFileEntry> files;
    for (const std::string& nsf : databases.NsfFiles)
      files.push_back({AbsolutePath(nsf), "", 1, app.DestinationFolder});
    // The requested --jobs is reconciled with the number of databases to give the worker count.
    const unsigned workers = ConvertWorkers(jobs, files.size());
    runner.StartExtractAll(std::move(files), std::move(host), workers);
  }
  // Waits for the whole job before the progress is finished, so its last line follows the last
  // event.
  runner.Wait();
  progress.Finish();
  return result;
}

// What the run did, on standard output (and what it could not, such as a
// full disk or a folder mapping no database used, on standard error).
void PrintRunSummary(const engine::JobResult& result, bool resume, const std::string& shard_line,
                     const std::optional<sys::WriteFailure>& disk_full,
                     const app::CLotusNotesApp& app) {
  // A full disk is told once, whatever failed on it after the first write.
  if (disk_full) std::cerr << "pellitrane convert: " << DiskFullLine(*disk_full) << "\n";
  // Each --map-folder that no database used gets its own warning.
  for (const std::string& name : result.Run.UnusedFolderMappings)
    std::cerr << "pellitrane convert: warning: --map-folder " << name
              << ": no database of the run has that folder.\n";
  // Printed only when the run stopped early.
  if (!result.Run.StopSummary.empty()) std::cout << result.Run.StopSummary << "\n";
  if (!shard_line.empty()) std::cout << shard_line << "\n";
  // Only --resume skips databases, so the line appears only then.
  if (resume) std::cout << engine::SkippedDatabasesLine(result.Run.DatabasesSkipped) << "\n";
  std::cout << "Documents written: " << app.DocumentsWritten
            << ", filtered out by date: " << app.DocumentsFilteredOut
            << ", failed: " << app.DocumentsFailed << "\n";
  // Explains a run that wrote nothing because the date filter removed every document, rather than
  // because reading failed.
  if (!app.Settings.DateRanges.empty() && app.DocumentsWritten == 0 && app.DocumentsFilteredOut > 0)
    std::cout << "The date filter kept no document: every document was created outside the "
                 "chosen dates.\n";
  // Counts names given a placeholder address; the hint names the options that supply real ones.
  if (app.PlaceholderAddresses > 0)
    std::cout << "Names without an Internet address, given one in the .invalid domain: "
              << app.PlaceholderAddresses
              << " (--smtp-pattern or --address-csv gives them their real addresses)\n";
  // These totals also decide the exit status in RunConvert.
  std::cout << "Warnings: " << app.TotalWarnings << ", errors: " << app.TotalErrors << "\n";
  std::cout << "Output: " << app.DestinationFolder << "\n";
}

// How the run log ended.
struct LogEnd {
  // A run log was open when the run ended.
  bool Written = false;
  // Everything was written to it.
  bool Whole = false;
};

// Closes the run log and names it and the problems report; tells when the
// log could not be written completely, unless a full disk was told already.
LogEnd CloseRunLog(engine::RunLog& log, bool disk_full, const app::CLotusNotesApp& app) {
  LogEnd end;
  // Read before log.Close(), so that they describe the log and the problems report as they stood
  // during the run.
  end.Written = app.LogFile.IsOpen();
  const std::string problems_path = app.Problems.Path();
  const bool had_problems = app.Problems.IsOpen();
  // True only if every line reached the file.
  end.Whole = log.Close();
  if (end.Written) std::cout << "Run log: " << app.LogFilePath << "\n";
  if (had_problems) std::cout << "Problems report: " << problems_path << "\n";
  std::cout.flush();
  // A full disk has already been reported by PrintRunSummary, so the incomplete log is not
  // reported a second time.
  if (end.Written && !end.Whole && !disk_full)
    std::cerr << "pellitrane convert: the run log " << app.LogFilePath
              << " could not be written completely (is the disk full?).\n";
  return end;
}

// Order matters: options are applied, databases listed and folders ticked, then the log is opened,
// the job run, the summary printed, the log closed and the verdict printed. Every refusal before
// the job returns 2.
int RunConvert(const ConvertOptions& options) {
  app::CLotusNotesApp& app = app::TheApp();
  // An empty message means every option was accepted and applied to the app's settings.
  const std::string message = ApplyConvertOptions(options, app, engine::LocalTimeNow());
  if (!message.empty()) {
    std::cerr << "pellitrane convert: " << message << "\n";
    return kExitUsage;
  }
  const std::optional<RunDatabases> databases = ListDatabases(options);
  // ListDatabases has already printed why.
  if (!databases) return kExitUsage;
  const std::vector<std::string>& nsf_files = databases->NsfFiles;
  const std::optional<Shard>& shard = databases->TakenShard;
  const bool checked_folders = databases->CheckedFolders;

  TerminalProgress progress(std::cout, std::cerr, ProgressOptions(options, nsf_files, app));
  engine::JobRunner runner(app);
  engine::CXHtmlTree tree;
  // With --folder, the folder tree is scanned and ticked before the log exists, so an unknown name
  // leaves no run log behind.
  if (checked_folders) {
    // The checked folders decide, so the ($All) view is one of them.
    app.Settings.ExportAllView = 1;
    // ListDatabases has made sure there is exactly one database.
    if (!TickNamedFolders(runner, AbsolutePath(nsf_files.front()), options.folders, tree))
      return kExitUsage;
  }

  // A run log that cannot be made refuses the run before anything is
  // converted: a run nobody can check afterwards is not worth starting.
  engine::RunLog log(app);
  // Opened after every usage check, so a refused command creates no run log.
  if (!log.OpenRunLog()) {
    std::cerr << "pellitrane convert: "
              << WithReason("the run log cannot be created at " + app.LogFilePath, errno) << ".\n";
    return kExitUsage;
  }
  // Which share of the list this run is, for `pellitrane report`.
  const std::string shard_line =
      shard ? ShardLine(*shard, nsf_files.size(), databases->Listed) : std::string();
  // Written into the log so that `pellitrane report` can tell which share this run was.
  if (shard) log.WriteLine(shard_line);
  progress.SetProblemsReport(app.Problems.Path());

  // Before the worker starts, so that Ctrl-C reaches only the watcher.
  StopOnInterrupt stop_on_interrupt([&runner] { runner.RequestStop(); },
                                    [&app] { app.RemoveTempFiles(); });
  const engine::JobResult result =
      ConvertDatabases(runner, progress, tree, *databases, options.jobs, app);
  // Read after the run so that it covers every write the run made.
  const std::optional<sys::WriteFailure> disk_full = sys::DiskFullFailure();
  PrintRunSummary(result, options.resume, shard_line, disk_full, app);
  const LogEnd log_end = CloseRunLog(log, disk_full.has_value(), app);

  RunVerdict verdict;
  // A stop from the runner's summary or from a signal both count as stopped.
  verdict.Stopped = !result.Run.StopSummary.empty() || stop_on_interrupt.ExitStatus() != 0;
  // With --folder, the run covers one database, which counts as begun.
  verdict.Databases = checked_folders ? 1 : nsf_files.size();
  verdict.DatabasesBegun = checked_folders ? 1 : result.Run.DatabasesBegun;
  verdict.NotBegun = result.Run.DatabasesNotBegun;
  verdict.Errors = app.TotalErrors;
  verdict.DocumentsWritten = app.DocumentsWritten;
  std::cout << RunVerdictLine(verdict) << "\n";
  std::cout.flush();
  // The signal's status (130 for Ctrl-C, 143 for SIGTERM, as the footer says) wins over every
  // other outcome.
  if (stop_on_interrupt.ExitStatus() != 0) return stop_on_interrupt.ExitStatus();
  // Returns 0 only when no error was counted, the run log (if there was one) was written whole and
  // no write found a full disk.
  return app.TotalErrors == 0 && (!log_end.Written || log_end.Whole) && !disk_full ? kExitOk
                                                                                   : kExitRunErrors;
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand(
      "convert",
      "Convert every folder of the given databases into MBOX, iCalendar, vCard and "
      "group files");
  // Shared so that it outlives this function: the parser fills its fields while parsing, and the
  // callback reads them after this function has returned.
  auto options = std::make_shared<ConvertOptions>();
  cmd->add_option("NSF", options->nsf_files,
                  "The databases (NSF stores) to convert; with --files-from, these first")
      ->type_name("");
  // Kept so that the callback can tell a --files-from given with an empty value from one that was
  // not given.
  CLI::Option* files_from =
      cmd->add_option("--files-from", options->files_from,
                      "Also convert the databases listed in FILE, one path a line (- reads "
                      "standard input); empty lines and a UTF-8 byte-order mark are skipped")
          ->type_name("FILE");
  cmd->add_flag("-0,--null", options->null_separated,
                "The paths of --files-from end in a NUL byte, not a line end (find -print0)");
  cmd->add_flag("--resume", options->resume,
                "Skip each database that an earlier run converted to its end, without an "
                "error, with the same output options; convert the others again from scratch");
  // Kept for the same reason as files_from: an empty --shard must not count as absent.
  CLI::Option* shard =
      cmd->add_option("--shard", options->shard,
                      "Convert only share I of N of the databases (I from 0 to N-1), chosen by "
                      "a hash of each path's real absolute form, so N runs convert every "
                      "database once")
          ->type_name("I/N");
  cmd->add_option("-o,--output", options->output,
                  "Destination folder; each database gets a folder named after its file")
      ->type_name("DIR")
      ->required();
  std::string periods;
  // Joins the first ten short period names with ", " for the help text.
  for (int i = 0; i < 10; ++i) periods += std::string(i ? ", " : "") + kPeriodShortNames[i];
  cmd->add_option("--period", options->period,
                  "Convert only documents created in a predefined period: " + periods +
                      " (or the period's list text, \"Last 3 month Items\")")
      ->type_name("NAME");
  cmd->add_option("--range", options->ranges,
                  "Convert only documents created in START..END (ISO dates, both days "
                  "included); repeatable")
      ->type_name("START..END")
      ->allow_extra_args(false);
  cmd->add_flag("--exclude-all-folder", options->exclude_all_folder, "Leave out the ($All) view");
  cmd->add_flag("--remove-encryption", options->remove_encryption,
                "Decrypt encrypted documents before reading them");
  cmd->add_flag("--save-doclink", options->save_doclink,
                "Write document links into the output (as .ndl attachments)");
  cmd->add_flag("--save-internet-header", options->save_internet_header,
                "Keep the documents' items with each mail");
  cmd->add_option("--smtp-pattern", options->smtp_pattern,
                  "Address translation: build addresses by pattern 0-7 "
                  "(0 Firstname@domainname ... 7 LI.Firstname@domainname)")
      ->type_name("N");
  cmd->add_option("--smtp-domain", options->smtp_domain,
                  "Address translation: the domain for --smtp-pattern")
      ->type_name("DOMAIN");
  cmd->add_option("--address-csv", options->address_csv,
                  "Address translation: take addresses from a CSV file (Name,address per line)")
      ->type_name("FILE");
  cmd->add_option("--map-folder", options->map_folders,
                  "Rename a system folder in the output: NAME=NEW (Inbox, Drafts, Sent Items, "
                  "Trash, Junk E-mail, Tasks, Contacts, Calendar, Journal); repeatable")
      ->type_name("NAME=NEW")
      ->allow_extra_args(false);
  cmd->add_option("--folder", options->folders,
                  "Convert only this folder (and its subfolders) of the one database given: "
                  "the name `pellitrane scan` shows, levels joined by \"/\" (Projects/2024), "
                  "or the Notes name (Projects\\2024, ($Inbox)); repeatable")
      ->type_name("NAME")
      ->allow_extra_args(false);
  cmd->add_option("--log-dir", options->log_dir,
                  "Folder for the run log and the problems report (default: the desktop "
                  "folder when it exists, else the destination folder)")
      ->type_name("DIR");
  cmd->add_option("--codepage", options->codepage,
                  "ANSI code page of calendar, contact and link files (default windows-1252, "
                  "or $PELLITRANE_CODEPAGE)")
      ->type_name("NAME");
  cmd->add_flag("--eml", options->eml, "Write one .eml file per mail and task instead of MBOX");
  cmd->add_flag("--maildir", options->maildir,
                "Write mail and tasks as a Maildir++ tree in each database's folder (the Inbox "
                "at its top, other folders as .Name, read mails flagged S), as Dovecot, mutt "
                "and notmuch read it");
  cmd->add_option("--to", options->to,
                  "Send mail and tasks to an IMAP server instead: each folder a mailbox under "
                  "PREFIX, the system folders the server's own; imap:// needs STARTTLS")
      ->type_name("imap[s]://USER@HOST[:PORT]/[PREFIX]");
  cmd->add_option("--to-dav", options->to_dav,
                  "Send calendar entries, contacts and groups (as group cards) to a CalDAV and "
                  "CardDAV server instead: a calendar and an address book named after each "
                  "database in the user's homes, found from PATH or /.well-known/; http:// only "
                  "to localhost")
      ->type_name("https://USER@HOST[:PORT]/[PATH]");
  cmd->add_option("--ca-file", options->ca_file,
                  "Trust the server certificates this PEM file's CA signed, instead of the "
                  "system's CA store")
      ->type_name("FILE");
  cmd->add_option("--password-file", options->password_file,
                  "Read the server's password from the first line of FILE (else "
                  "$PELLITRANE_PASSWORD, else asked on the terminal)")
      ->type_name("FILE");
  cmd->add_option("--oauth2-token-file", options->token_file,
                  "Sign in with the OAuth2 access token in FILE (one line, readable by its owner "
                  "only) instead of a password: XOAUTH2 over IMAP, a bearer token over DAV")
      ->type_name("FILE");
  cmd->add_option("--layout", options->layout,
                  "File layout: standard (default; files every mail, calendar and contact "
                  "program reads) or classic (the original program's bytes)");
  cmd->add_option("--tree", options->tree,
                  "Folder tree of the files: folders (default; a directory per folder, its "
                  "mails in MboxFile.mbx) or thunderbird (each folder's mails in a file of its "
                  "name, subfolders under NAME.sbd/, as a Thunderbird profile's Local Folders "
                  "holds them)")
      ->type_name("TREE");
  cmd->add_option("--vcard", options->vcard,
                  "vCard version of contact and group cards in the standard layout: 3.0 "
                  "(default) or 4.0 (RFC 6350)")
      ->type_name("VERSION");
  cmd->add_flag("--combine", options->combine,
                "Write each folder's calendar entries as one NAME.ics and its contact and "
                "group cards as one NAME.vcf, each UID once, for programs that import one "
                "file at a time (standard layout; default: one file per entry)");
  cmd->add_option("-j,--jobs", options->jobs,
                  "Convert N databases at once, each by its own worker (default: the "
                  "processors the run may use, at most the number of databases); the run log "
                  "lists each "
                  "database's lines together, in the order given")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_flag("-q,--quiet", options->quiet,
                "Print only the summary and the warnings and errors, no progress");
  cmd->add_flag("-v,--verbose", options->verbose,
                "Print every event of the run on standard output, one line per document, as "
                "the progress window lists them");
  cmd->footer(
      "Exit status: 0 when the run counted no error, 1 when it counted errors, 2 for wrong "
      "usage, a destination or log folder that cannot be made or written, or a run log that "
      "cannot be created, 130 (Ctrl-C) or 143 (SIGTERM) when stopped. Missing folders are made "
      "as mkdir -p makes them. A full disk stops the run with status 1; --resume converts "
      "the rest. "
      "Ctrl-C stops after the current document; the run log and its problems report "
      "(..._problems.csv, one row per warning and error) are written either way.");
  // Runs after parsing succeeds; the exit status is stored for the caller, as for every command.
  cmd->callback([&exit_status, options, files_from, shard] {
    // count() is above zero when the option appeared at all, even with an empty value.
    options->files_from_given = files_from->count() > 0;
    options->shard_given = shard->count() > 0;
    exit_status = RunConvert(*options);
  });
}

}  // namespace cli
