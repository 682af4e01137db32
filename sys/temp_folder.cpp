/*
 * Makes one private temporary directory per owner. The constructor has mkdtemp create it,
 * NewFilePath hands out numbered names inside it, and the destructor removes the whole tree.
 */
#include "sys/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace sys {

std::string SystemTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  struct stat st;
  if (env && *env && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) return env;
  return "/tmp";
}

TempFolder::TempFolder() {
  std::string pattern = SystemTempDirectory() + "/pellitrane-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the directory with mode 0700.
  if (!::mkdtemp(buffer.data()))
    throw std::runtime_error("Cannot create a temporary folder in " + SystemTempDirectory() + ": " +
                             std::strerror(errno));
  path_ = std::string(buffer.data()) + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::NewFilePath(const std::string& extension) {
  // The atomic counter gives each call a distinct number, even across threads, as in "t1.bin" or
  // "t2.ndl".
  return path_ + "t" + std::to_string(++next_) + extension;
}

}  // namespace sys
