// The preview scan: the database's catalogue as a tree of folders with
// check boxes, nested folders nested.
#include "engine/conversion_run.h"
#include "engine/folder_names.h"
#include "engine/progress_bar.h"

namespace engine {

void PreviewScan(NsfExporter& exporter, const std::string& nsf_path,
                 const std::string& server_name, FolderTree& tree, StatusLine& status,
                 sys::Prompter& prompter) {
  app::CLotusNotesApp& app = exporter.App();
  RunLog& log = exporter.Log();
  auto say = [&](const std::string& text, bool line_break) {
    status.SetStatus(text);
    if (line_break)
      log.WriteLine(text);
    else
      log.Write(text);
  };
  // Why the database could not be opened, shown in place of the closing
  // message as the export of all files shows it; "" once it is open.
  std::string failure;
  auto fail = [&](LNSTATUS status) {
    const std::string reason = LNGetErrorMessageText(status);
    log.WriteLine(reason);
    failure = nsf_path + " cannot be previewed: " + reason;
  };
  bool opened = false;
  try {
    say("Scanning File .\r\n", true);
    say("Opening  Database", true);
    LNSTATUS status = LNNOERROR;
    opened = exporter.OpenDatabase(nsf_path, server_name, &status) != 0;
    if (opened) {
      say("Processing Folders.... \r\n", false);
      exporter.Catalogue = exporter.BuildFolderCatalogue(NsfExporter::CatalogueFor::Preview);
      size_t slash = nsf_path.find_last_of('/');
      const std::string file_name = slash == std::string::npos ? nsf_path : nsf_path.substr(slash + 1);
      say("Processing NSF File: " + file_name, true);
      FolderTree::Node root = tree.InsertRoot(file_name, 0);
      tree.SetChecked(root, true);

      ProgressBar bar(sys::WM_PREVIEW_SETRANGE, sys::WM_PREVIEW_SETPOS);
      const auto& catalogue = exporter.Catalogue;
      bar.SetRange(exporter.ProgressTarget, catalogue.size());
      bar.SetPos(exporter.ProgressTarget, 0);
      for (size_t i = 0; i < catalogue.size() && app.TaskRunning != 0; ++i) {
        if (i % 10 == 0) bar.SetPos(exporter.ProgressTarget, i);
        const FolderEntry& entry = catalogue[i];
        if (entry.Name.find('\\') == std::string::npos) {
          say("Processing Folder: " + entry.Name, true);
          FolderTree::Node node = tree.InsertChild(root, entry.Name,
                                                   FolderIcon(entry.Name, true), entry.NoteId,
                                                   /*first=*/false);
          tree.SetChecked(node, !IsPreviewOnlyView(entry.Name));
          continue;
        }
        // Walk down from the root, reusing levels met before.
        std::vector<std::string> parts = SplitNotesFolderName(entry.Name);
        FolderTree::Node parent = root;
        for (size_t level = 0; level < parts.size(); ++level) {
          FolderTree::Node existing = tree.FindChild(parent, parts[level]);
          const bool last = level + 1 == parts.size();
          if (existing && !last) {
            parent = existing;
            continue;
          }
          FolderTree::Node node = tree.InsertChild(parent, parts[level],
                                                   FolderIcon(parts[level], level == 0),
                                                   last ? entry.NoteId : 0,
                                                   /*first=*/level != 0);
          tree.SetChecked(node, true);
          if (last) say("Processing Folder: " + parts[level], true);
          tree.Expand(parent);
          parent = node;
        }
      }
      bar.SetPos(exporter.ProgressTarget, catalogue.size());
      tree.Expand(root);
    } else {
      say("ERROR: Database cannot be Opened\r\n", true);
      fail(status);
      log.CountError();
    }
    say("Processing Finished....", true);
  } catch (const LNError& error) {
    // A Notes error ends the scan; the tree keeps what was added.
    if (!opened) fail(error.GetStatus());
  }
  app.TaskRunning = 0;
  const std::string done = "Scanning process done..";
  if (failure.empty())
    prompter.ShowMessage(done, app::kProductTitle, sys::PromptIcon::Information);
  else
    prompter.ShowMessage(failure, app::kProductTitle, sys::PromptIcon::Error);
  say(done, true);
  app.ConversionActive = 0;
}

}  // namespace engine
