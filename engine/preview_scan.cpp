// The preview scan: the database's catalogue as a tree of folders with
// check boxes, nested folders nested.
#include "engine/conversion_run.h"
#include "engine/folder_names.h"
#include "engine/progress_bar.h"

namespace engine {
namespace {

// Tells one step of the scan to the status line and the run log; a step
// without `line_break` goes on in the log's line.
class ScanSteps {
 public:
  ScanSteps(StatusLine& status, RunLog& log) : status_(status), log_(log) {}
  void Say(const std::string& text, bool line_break) const {
    status_.SetStatus(text);
    if (line_break)
      log_.WriteLine(text);
    else
      log_.Write(text);
  }

 private:
  StatusLine& status_;
  RunLog& log_;
};

// Places one catalogued folder under `root`: a plain name as a child of
// the root, checked unless only the preview lists it; a nested name level
// by level, reusing the levels met before.
void AddFolder(FolderTree& tree, FolderTree::Node root, const FolderEntry& entry,
               const ScanSteps& steps) {
  if (entry.Name.find('\\') == std::string::npos) {
    steps.Say("Processing Folder: " + entry.Name, true);
    FolderTree::Node node = tree.InsertChild(root, entry.Name, FolderIcon(entry.Name, true),
                                             entry.NoteId, /*first=*/false);
    tree.SetChecked(node, !IsPreviewOnlyView(entry.Name));
    return;
  }
  std::vector<std::string> parts = SplitNotesFolderName(entry.Name);
  FolderTree::Node parent = root;
  for (size_t level = 0; level < parts.size(); ++level) {
    FolderTree::Node existing = tree.FindChild(parent, parts[level]);
    const bool last = level + 1 == parts.size();
    if (existing && !last) {
      parent = existing;
      continue;
    }
    FolderTree::Node node = tree.InsertChild(
        parent, parts[level], FolderIcon(parts[level], level == 0), last ? entry.NoteId : 0,
        /*first=*/level != 0);
    tree.SetChecked(node, true);
    if (last) steps.Say("Processing Folder: " + parts[level], true);
    tree.Expand(parent);
    parent = node;
  }
}

// The open database's catalogue as the tree under a root named after its
// file, while the task runs.
void FillTree(NsfExporter& exporter, const std::string& nsf_path, FolderTree& tree,
              const ScanSteps& steps) {
  steps.Say("Processing Folders.... \r\n", false);
  exporter.Catalogue = exporter.BuildFolderCatalogue(NsfExporter::CatalogueFor::Preview);
  size_t slash = nsf_path.find_last_of('/');
  const std::string file_name = slash == std::string::npos ? nsf_path : nsf_path.substr(slash + 1);
  steps.Say("Processing NSF File: " + file_name, true);
  FolderTree::Node root = tree.InsertRoot(file_name, 0);
  tree.SetChecked(root, true);

  ProgressBar bar(sys::WM_PREVIEW_SETRANGE, sys::WM_PREVIEW_SETPOS);
  const auto& catalogue = exporter.Catalogue;
  bar.SetRange(exporter.ProgressTarget, catalogue.size());
  bar.SetPos(exporter.ProgressTarget, 0);
  for (size_t i = 0; i < catalogue.size() && !exporter.StopRequested(); ++i) {
    if (i % 10 == 0) bar.SetPos(exporter.ProgressTarget, i);
    AddFolder(tree, root, catalogue[i], steps);
  }
  bar.SetPos(exporter.ProgressTarget, catalogue.size());
  tree.Expand(root);
}

}  // namespace

void PreviewScan(NsfExporter& exporter, const std::string& nsf_path, const std::string& server_name,
                 FolderTree& tree, StatusLine& status, sys::Prompter& prompter) {
  app::CLotusNotesApp& app = exporter.App();
  RunLog& log = exporter.Log();
  const ScanSteps steps(status, log);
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
    steps.Say("Scanning File .\r\n", true);
    steps.Say("Opening  Database", true);
    LNSTATUS status = LNNOERROR;
    opened = exporter.OpenDatabase(nsf_path, server_name, &status) != 0;
    if (opened) {
      FillTree(exporter, nsf_path, tree, steps);
    } else {
      steps.Say("ERROR: Database cannot be Opened\r\n", true);
      fail(status);
      log.CountError();
    }
    steps.Say("Processing Finished....", true);
  } catch (const LNError& error) {
    // A Notes error ends the scan; the tree keeps what was added.
    if (!opened) fail(error.GetStatus());
  }
  exporter.EndWork();
  const std::string done = "Scanning process done..";
  if (failure.empty())
    prompter.ShowMessage(done, app::kProductTitle, sys::PromptIcon::Information);
  else
    prompter.ShowMessage(failure, app::kProductTitle, sys::PromptIcon::Error);
  steps.Say(done, true);
  app.ConversionActive = 0;
}

}  // namespace engine
