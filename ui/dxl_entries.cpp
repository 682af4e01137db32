#include "ui/dxl_entries.h"

#include <strings.h>

#include <exception>
#include <filesystem>
#include <utility>

#include "dxl/dxl_import.h"
#include "ui/window_texts.h"

namespace ui {

bool IsDxlFile(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  return strcasecmp(extension.c_str(), ".dxl") == 0;
}

bool HoldsDxlFiles(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsDxlFile(it->path().string()) && it->is_regular_file(ec)) return true;
  return false;
}

bool IsDxlInput(const std::string& path) {
  if (IsDxlFile(path)) return true;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec) && HoldsDxlFiles(path);
}

std::string DxlStorePath(const std::string& destination, const std::string& dxl_path) {
  std::filesystem::path input(dxl_path);
  // A folder named with a closing "/" is named by its last part.
  if (!input.has_filename()) input = input.parent_path();
  return destination + input.stem().string() + ".dxl.nsf";
}

std::string ImportDxlStore(const std::string& dxl_path, const std::string& store_path,
                           std::function<void(std::uint64_t, std::uint64_t)> progress,
                           std::function<bool()> stop) {
  dxl::ImportOptions options;
  options.Inputs = {dxl_path};
  options.StorePath = store_path;
  options.Progress = std::move(progress);
  options.StopRequested = std::move(stop);
  try {
    dxl::ImportDxl(options);
    return "";
  } catch (const dxl::ImportStopped&) {
    return dxl_path + kDxlNotImportedInfix + "stopped by the user";
  } catch (const std::exception& error) {
    // DXL the import cannot take, an input it cannot read, a store it
    // cannot write: the reason names the file, line and element.
    return dxl_path + kDxlNotImportedInfix + error.what();
  }
}

}  // namespace ui
