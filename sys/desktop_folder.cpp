/*
 * Finds the user's desktop folder the way xdg-user-dir does. HomeFolder supplies $HOME, and
 * DesktopFromUserDirs reads the user-dirs.dirs file. DesktopFolder tries the environment first,
 * then that file, then ~/Desktop, and returns the result only when it names an existing directory.
 */
#include "sys/desktop_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace sys {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// The XDG_DESKTOP_DIR="$HOME/Desk" entry of user-dirs.dirs, a file the
// shell reads: the last entry counts, and only "$HOME/..." and absolute
// paths are valid values.
std::string DesktopFromUserDirs(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset, so ~/.config is used.
  const std::string dir = config && *config ? config : home + "/.config";
  std::ifstream in(dir + "/user-dirs.dirs");
  std::string line, found;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
      value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // substr(5) drops "$HOME" and keeps the rest, so "$HOME/Desk" with home "/home/a" gives
    // "/home/a/Desk". A relative value is skipped, which leaves any earlier valid entry standing.
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
      found = home + value.substr(5);
    else if (value.rfind('/', 0) == 0)
      found = value;
  }
  return found;
}

}  // namespace

std::string DesktopFolder() {
  const std::string home = HomeFolder();
  std::string folder;
  if (const char* env = std::getenv("XDG_DESKTOP_DIR"); env && *env)
    folder = env;
  else if (!home.empty())
    folder = DesktopFromUserDirs(home);
  if (folder.empty() && !home.empty()) folder = home + "/Desktop";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return folder;
}

}  // namespace sys
