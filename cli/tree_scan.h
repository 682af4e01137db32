// The preview scan of one database into a check-box tree, quietly, for the
// commands that find folders by name (convert --folder, list).
#pragma once

#include <string>

#include "engine/check_box_tree.h"
#include "engine/job_runner.h"

namespace cli {

// Scans `nsf` into `tree` on `runner`'s worker and waits for it; false when
// the database could not be opened (the tree stays empty).
bool ScanIntoTree(engine::JobRunner& runner, const std::string& nsf, engine::CXHtmlTree& tree);

}  // namespace cli
