// DXL exports in the main window's list: a row whose file ends in ".dxl"
// is imported into a store beside the export before the run converts it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// True for a file name ending in ".dxl" in any letter case.
bool IsDxlFile(const std::string& path);

// The store a DXL export is imported into: "NAME.dxl.nsf" in the
// destination folder (which ends in "/"), so that no store of the same
// name there is replaced.
std::string DxlStorePath(const std::string& destination, const std::string& dxl_path);

// Imports `dxl_path` into `store_path`, telling the bytes read so far and
// asking `stop` between pieces. "" when the store was written; otherwise
// the message to show ("... cannot be imported: " and the reason).
std::string ImportDxlStore(const std::string& dxl_path, const std::string& store_path,
                           std::function<void(std::uint64_t done, std::uint64_t total)> progress,
                           std::function<bool()> stop);

}  // namespace ui
