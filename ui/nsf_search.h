// The recursive search of "Search NSF File(s)": every file below a folder
// whose extension is the wanted one, whatever its letter case.
#pragma once

#include <functional>
#include <string>

namespace ui {

struct SearchCallbacks {
  // Asked before each directory entry; false ends the search.
  std::function<bool()> KeepGoing;
  // A file with the wanted extension, by its full path.
  std::function<void(const std::string&)> Found;
  // A folder below the start that could not be read; the search goes on.
  std::function<void(const std::string&)> Unreadable;
};

// Searches `folder` depth first, in the order the file system lists the
// entries. A name without "." is passed over; the extension is the text
// after the last ".", so "mail.nsf.bak" is not found. Links to directories
// are not followed, so a link that points back up cannot make the search
// endless.
void SearchFiles(const std::string& folder, const std::string& extension,
                 const SearchCallbacks& callbacks);

}  // namespace ui
