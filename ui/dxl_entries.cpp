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

std::string DxlStorePath(const std::string& destination, const std::string& dxl_path) {
  return destination + std::filesystem::path(dxl_path).stem().string() + ".dxl.nsf";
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
