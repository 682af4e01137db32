// The list of `convert --files-from FILE`: one NSF path per line, for
// more databases than a command line holds.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace cli {

// The paths of a list, in order: a line's text is the path as it stands
// (a CR before the line end is dropped, so lists written on Windows read
// the same); empty lines and lines of blanks only are skipped.
std::vector<std::string> ParseFileList(std::istream& list);

// Reads the list at `source` ("-" is `standard_input`) and appends its
// paths to `paths`. False, with `message` saying why, when it cannot be
// read.
bool ReadFileList(const std::string& source, std::istream& standard_input,
                  std::vector<std::string>& paths, std::string& message);

}  // namespace cli
