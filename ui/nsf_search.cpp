/*
 * Walks a folder tree depth first with std::filesystem and compares each file's last extension in
 * PathKey form with the wanted one. Matches, unreadable folders and the caller's wish to stop all
 * go through SearchCallbacks.
 */
#include "ui/nsf_search.h"

#include <filesystem>

#include "ui/nsf_file_list.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

void SearchFolder(const fs::path& folder, const std::string& wanted_key,
                  const SearchCallbacks& callbacks) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (callbacks.Unreadable) callbacks.Unreadable(folder.string());
    return;
  }
  // A failed step to the next entry ends only this folder's loop; the folders above it carry on
  // with their own entries.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec || !callbacks.KeepGoing()) return;
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    // A link to a directory is skipped, while a link to a file falls through and has its extension
    // checked like any file.
    if (entry.is_symlink(type_ec)) {
      if (entry.is_directory(type_ec)) continue;
    } else if (entry.is_directory(type_ec)) {
      SearchFolder(entry.path(), wanted_key, callbacks);
      continue;
    }
    const std::string name = entry.path().filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    if (PathKey(name.substr(dot + 1)) == wanted_key) callbacks.Found(entry.path().string());
  }
}

}  // namespace

void SearchFiles(const std::string& folder, const std::string& extension,
                 const SearchCallbacks& callbacks) {
  SearchFolder(fs::path(folder), PathKey(extension), callbacks);
}

}  // namespace ui
