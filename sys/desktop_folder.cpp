#include "sys/desktop_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sys {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// Reads XDG_DESKTOP_DIR="$HOME/Desk" from user-dirs.dirs.
std::string DesktopFromUserDirs(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir = config && *config ? config : home + "/.config";
  std::ifstream in(dir + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  return "";
}

}  // namespace

std::string DesktopFolder() {
  std::string home = HomeFolder();
  std::string folder;
  if (const char* env = std::getenv("XDG_DESKTOP_DIR"); env && *env)
    folder = env;
  else if (!home.empty())
    folder = DesktopFromUserDirs(home);
  if (folder.empty() && !home.empty()) folder = home + "/Desktop";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  return folder;
}

}  // namespace sys
