#include "ui/help_addresses.h"

#include <cstdlib>
#include <filesystem>

namespace ui {

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

HelpAddresses DefaultHelpAddresses(const std::string& program_folder) {
  auto setting = [](const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
  };
  return {setting("PELLITRANE_HELP_URL", "file://" + program_folder + "doc/user-guide.md"),
          setting("PELLITRANE_HOMEPAGE_URL", "file://" + program_folder + "doc/README.md")};
}

std::string SampleCsvPath(const std::string& program_folder) {
  return program_folder + "sample.csv";
}

}  // namespace ui
