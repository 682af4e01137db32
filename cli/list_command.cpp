// `pellitrane list NSF FOLDER`: the rows of one folder as the preview
// window's item list shows them (To, From, Subject, Date/Time, and a mark
// for attachments), in folder order.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/tree_scan.h"
#include "engine/job_runner.h"
#include "mail/message_writer.h"
#include "notes/date_text.h"
#include "engine/selected_export.h"

namespace cli {
namespace {

// A row's date ("3/7/2011 9:5:0", local time) in ISO 8601 with this
// computer's zone offset at that moment: "2011-03-07T09:05:00+01:00".
std::string IsoDateText(const std::string& notes_date_text) {
  // A date text that does not parse is printed as it stands.
  if (!notes::ParseDateText(notes_date_text)) return notes_date_text;
  const std::time_t moment = mail::MessageTime(notes_date_text);
  std::tm local{};
  if (!localtime_r(&moment, &local)) return notes_date_text;
  // tm_gmtoff is seconds east of UTC, here turned into minutes: 3600 gives 60, printed +01:00, and
  // -16200 gives -270, printed -04:30.
  const long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return text;
}

// Scans the database into a folder tree, finds the folder in it and prints its rows. A database
// that cannot be scanned is a run error; an unknown folder is a usage error.
int RunList(const std::string& nsf, const std::string& folder) {
  app::CLotusNotesApp& app = app::TheApp();
  engine::JobRunner runner(app);
  engine::CXHtmlTree tree;
  if (!ScanIntoTree(runner, nsf, tree)) {
    std::cerr << "pellitrane list: " << nsf << ": the database cannot be opened.\n";
    return kExitRunErrors;
  }
  const engine::FolderTree::Node item = engine::FindFolderItem(tree, folder);
  // A node without item data cannot be listed, so it is reported as a missing folder too.
  if (item == 0 || tree.GetItemData(item) == 0) {
    std::cerr << "pellitrane list: " << nsf << " has no folder \"" << folder
              << "\" (see `pellitrane scan " << nsf << "`).\n";
    return kExitUsage;
  }
  std::vector<engine::PreviewItem> rows;
  // The listing runs through the runner; Wait blocks until the callback has moved the rows in, so
  // rows is complete before printing.
  runner.StartFolderListing(
      tree.GetItemData(item), {},
      [&rows](std::vector<engine::PreviewItem> listed) { rows = std::move(listed); });
  runner.Wait();
  // The output is tab-separated: a header line, then one line per row in folder order.
  std::cout << "To\tFrom\tSubject\tDate/Time\tAttachment\n";
  for (const engine::PreviewItem& row : rows)
    std::cout << row.To << "\t" << row.From << "\t" << row.Subject << "\t"
              << IsoDateText(row.DateText) << "\t" << (row.HasAttachment ? "yes" : "") << "\n";
  return kExitOk;
}

}  // namespace

void AddListCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand(
      "list", "List the documents of one folder: To, From, Subject, Date/Time, attachment");
  auto nsf = std::make_shared<std::string>();
  auto folder = std::make_shared<std::string>();
  // The empty type name leaves the help row without a placeholder.
  cmd->add_option("NSF", *nsf, "The database (NSF store)")->type_name("")->required();
  cmd->add_option("FOLDER", *folder,
                  "The folder as the scan names it, levels joined by \"/\" (Inbox, "
                  "Projects/2024), or its Notes name (($Inbox), Projects\\2024)")
      ->required();
  cmd->callback([&exit_status, nsf, folder] { exit_status = RunList(*nsf, *folder); });
}

}  // namespace cli
