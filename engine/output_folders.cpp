#include "engine/output_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "engine/file_names.h"
#include "engine/folder_names.h"

namespace engine {

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DatabaseOutputFolder(const std::string& destination, const std::string& nsf_path,
                                 const std::string& server_name) {
  std::string name = nsf_path;
  if (server_name.empty()) {
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  std::string cleaned;
  for (char c : name)
    if (c != '/' && c != '\\') cleaned += c;
  cleaned = PortableDirectoryName(RemoveControlCharacters(cleaned));
  std::string folder = destination;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + cleaned + "/";
}

bool FolderDirectories::Create(const std::string& name, std::string& path) {
  return Create(SplitNotesFolderName(name), path);
}

bool FolderDirectories::Create(const std::vector<std::string>& parts, std::string& path) {
  path = database_folder_;
  bool ok = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string component = SafeDirectoryName(parts[i]);
    if (i + 1 == parts.size()) {
      // The folder's own directory: never one another folder wrote into,
      // also where letter case is ignored.
      std::string unique = component;
      for (int n = 2; used_.count(CaseFoldedName(path + unique + "/")); ++n)
        unique = TruncateUtf8(component, kMaxFileNameBytes - 12) + " (" + std::to_string(n) + ")";
      component = unique;
    }
    path += component + "/";
    if (!MakeDirectory(path)) ok = false;
  }
  used_.insert(CaseFoldedName(path));
  return ok;
}

}  // namespace engine
