// The list of `convert --files-from FILE`: the NSF paths of more databases
// than a command line holds, one a line, or NUL-separated as
// `find -print0` writes them (`--null`).
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class ListSeparator { Line, Nul };

// The paths of a list's text, in order. A UTF-8 byte-order mark at its
// start is skipped. One a line: a line's text is the path as it stands (a
// CR before the line end is dropped, so lists written on Windows read the
// same); empty lines and lines of blanks only are skipped. NUL-separated:
// each path exactly as written, empty ones skipped.
std::vector<std::string> ParseFileList(std::string_view text, ListSeparator separator);

// Reads the list at `source` ("-" is `standard_input`) and appends its
// paths to `paths`. False, with `message` saying why, when it cannot be
// read, is UTF-16 text, or is a list of lines that holds NUL bytes (one
// of `find -print0` read without --null).
bool ReadFileList(const std::string& source, std::istream& standard_input, ListSeparator separator,
                  std::vector<std::string>& paths, std::string& message);

}  // namespace cli
