#include "cli/tree_scan.h"

namespace cli {

bool ScanIntoTree(engine::JobRunner& runner, const std::string& nsf, engine::CXHtmlTree& tree) {
  // The scan's own status texts and messages would only repeat what the
  // command prints.
  struct QuietStatus : engine::StatusLine {
    void SetStatus(const std::string&) override {}
  } status;
  engine::JobHost scan;
  scan.Tree = &tree;
  scan.Status = &status;
  runner.StartPreviewScan(nsf, std::move(scan));
  runner.Wait();
  return tree.GetRootItem() != 0;
}

}  // namespace cli
