// `pellitrane list NSF FOLDER`: the rows of one folder as the preview
// window's item list shows them (To, From, Subject, Date/Time, and a mark
// for attachments), in folder order.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "engine/job_runner.h"
#include "engine/selected_export.h"

namespace cli {
namespace {

int RunList(const std::string& nsf, const std::string& folder) {
  app::CLotusNotesApp& app = app::TheApp();
  engine::JobRunner runner(app);
  engine::CXHtmlTree tree;
  struct QuietStatus : engine::StatusLine {
    void SetStatus(const std::string&) override {}
  } status;
  engine::JobHost scan;
  scan.Tree = &tree;
  scan.Status = &status;
  runner.StartPreviewScan(nsf, std::move(scan));
  runner.Wait();
  if (tree.GetRootItem() == 0) {
    std::cerr << "pellitrane list: " << nsf << ": the database cannot be opened.\n";
    return kExitRunErrors;
  }
  const engine::FolderTree::Node item = engine::FindFolderItem(tree, folder);
  if (item == 0 || tree.GetItemData(item) == 0) {
    std::cerr << "pellitrane list: " << nsf << " has no folder \"" << folder
              << "\" (see `pellitrane scan " << nsf << "`).\n";
    return kExitUsage;
  }
  std::vector<engine::PreviewItem> rows;
  runner.StartFolderListing(tree.GetItemData(item), {},
                            [&rows](std::vector<engine::PreviewItem> listed) { rows = std::move(listed); });
  runner.Wait();
  std::cout << "To\tFrom\tSubject\tDate/Time\tAttachment\n";
  for (const engine::PreviewItem& row : rows)
    std::cout << row.To << "\t" << row.From << "\t" << row.Subject << "\t" << row.DateText
              << "\t" << (row.HasAttachment ? "yes" : "") << "\n";
  return kExitOk;
}

}  // namespace

void AddListCommand(CLI::App& app, int& exit_status) {
  CLI::App* cmd = app.add_subcommand(
      "list", "List the documents of one folder: To, From, Subject, Date/Time, attachment");
  auto nsf = std::make_shared<std::string>();
  auto folder = std::make_shared<std::string>();
  cmd->add_option("NSF", *nsf, "The database (NSF store)")->required();
  cmd->add_option("FOLDER", *folder,
                  "The folder as the scan names it, levels joined by \"/\" (Inbox, "
                  "Projects/2024), or its Notes name (($Inbox), Projects\\2024)")
      ->required();
  cmd->callback([&exit_status, nsf, folder] { exit_status = RunList(*nsf, *folder); });
}

}  // namespace cli
