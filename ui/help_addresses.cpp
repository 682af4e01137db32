/*
 * Finds the program's folder from the /proc/self/exe link and, from that folder, the default help
 * addresses and the sample CSV path. Each default file is looked for first beside the program,
 * then under ../share/; when neither has it, the path beside the program is still returned, so an
 * address always results. An environment variable that is set and not empty replaces the matching
 * help default.
 */
#include "ui/help_addresses.h"

#include <cstdlib>
#include <filesystem>

namespace ui {

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // With no readable link (no /proc, for instance) the current folder is used, so later joins
  // still form relative paths.
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

namespace {

// A file beside the program (the build tree), else where an installed
// program keeps it (PREFIX/share/...); the first place when neither has it.
std::string BesideOrInstalled(const std::string& program_folder, const std::string& beside,
                              const std::string& installed) {
  std::error_code ec;
  if (std::filesystem::exists(program_folder + beside, ec)) return program_folder + beside;
  const std::string shared = program_folder + "../share/" + installed;
  // lexically_normal folds the "..", so /usr/bin/../share/x reads /usr/share/x.
  if (std::filesystem::exists(shared, ec))
    return std::filesystem::path(shared).lexically_normal().string();
  return program_folder + beside;
}

}  // namespace

HelpAddresses DefaultHelpAddresses(const std::string& program_folder) {
  auto setting = [](const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
  };
  return {setting("PELLITRANE_HELP_URL",
                  "file://" + BesideOrInstalled(program_folder, "doc/user-guide.md",
                                                "doc/pellitrane/user-guide.md")),
          setting("PELLITRANE_HOMEPAGE_URL",
                  "file://" + BesideOrInstalled(program_folder, "doc/README.md",
                                                "doc/pellitrane/README.md"))};
}

std::string SampleCsvPath(const std::string& program_folder) {
  return BesideOrInstalled(program_folder, "sample.csv", "pellitrane/sample.csv");
}

}  // namespace ui
