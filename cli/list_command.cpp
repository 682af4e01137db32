// `pellitrane list NSF FOLDER`: the rows of one folder as the preview
// window's item list shows them (To, From, Subject, Date/Time, and a mark
// for attachments), in folder order.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "engine/nsf_exporter.h"

namespace cli {
namespace {

// The note ID of the folder named as the catalogue names it ("Inbox",
// "Projects\2024") or by its Notes name ("($Inbox)"); 0 when there is none.
NOTEID FindFolder(engine::NsfExporter& exporter, const std::string& folder) {
  for (const engine::FolderEntry& entry : exporter.BuildFolderCatalogue())
    if (entry.Name == folder) return entry.NoteId;
  LNViewFolder view;
  if (exporter.Database.GetViewFolder(LNString(folder), &view) == LNNOERROR)
    return view.GetNoteID();
  return 0;
}

int RunList(const std::string& nsf, const std::string& folder) {
  app::CLotusNotesApp& app = app::TheApp();
  app.PreviewMode = 1;
  app.TaskRunning = 1;
  app.ConversionActive = 1;
  engine::NsfExporter exporter(app);
  exporter.RestartSession();
  LNSTATUS status = LNNOERROR;
  if (!exporter.OpenDatabase(nsf, "", &status)) {
    std::cerr << "pellitrane list: " << nsf << ": " << LNGetErrorMessageText(status) << "\n";
    return kExitRunErrors;
  }
  NOTEID note_id = FindFolder(exporter, folder);
  if (note_id == 0) {
    std::cerr << "pellitrane list: " << nsf << " has no folder \"" << folder
              << "\" (see `pellitrane scan " << nsf << "`).\n";
    return kExitUsage;
  }
  std::cout << "To\tFrom\tSubject\tDate/Time\tAttachment\n";
  for (const engine::PreviewItem& row : exporter.ListFolderItems(note_id))
    std::cout << row.To << "\t" << row.From << "\t" << row.Subject << "\t" << row.DateText
              << "\t" << (row.HasAttachment ? "yes" : "") << "\n";
  app.TaskRunning = 0;
  app.ConversionActive = 0;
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
                  "The folder as the scan names it (Inbox, Projects\\2024) or its Notes name "
                  "(($Inbox))")
      ->required();
  cmd->callback([&exit_status, nsf, folder] { exit_status = RunList(*nsf, *folder); });
}

}  // namespace cli
