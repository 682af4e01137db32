#include "cli/file_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace cli {

std::vector<std::string> ParseFileList(std::istream& list) {
  std::vector<std::string> paths;
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    paths.push_back(line);
  }
  return paths;
}

bool ReadFileList(const std::string& source, std::istream& standard_input,
                  std::vector<std::string>& paths, std::string& message) {
  if (source == "-") {
    std::vector<std::string> read = ParseFileList(standard_input);
    if (standard_input.bad()) {
      message = "the file list cannot be read from standard input.";
      return false;
    }
    paths.insert(paths.end(), read.begin(), read.end());
    return true;
  }
  struct stat st;
  if (::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    message = "the file list " + source + " is a folder, not a file of NSF paths.";
    return false;
  }
  std::ifstream list(source, std::ios::binary);
  if (!list) {
    message = "the file list " + source + " cannot be read: " + std::strerror(errno) + ".";
    return false;
  }
  std::vector<std::string> read = ParseFileList(list);
  if (list.bad()) {
    message = "the file list " + source + " cannot be read completely.";
    return false;
  }
  paths.insert(paths.end(), read.begin(), read.end());
  return true;
}

}  // namespace cli
