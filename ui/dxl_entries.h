// DXL exports in the main window's list: a row whose file ends in ".dxl",
// or a folder that holds such files, is imported into a store beside the
// export before the run converts it. A folder's files go into one store,
// each file's path below the folder naming the Notes folder of its
// documents, as import-dxl takes a folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// True for a file name ending in ".dxl" in any letter case.
bool IsDxlFile(const std::string& path);

// True for a folder with a DXL file directly in it (its subfolders may
// hold more, for the Notes folders below those).
bool HoldsDxlFiles(const std::string& folder);

// A DXL file or a folder that holds DXL files.
bool IsDxlInput(const std::string& path);

// The store a DXL export (or folder of them) is imported into: "NAME.dxl.nsf" in the
// destination folder (which ends in "/"), so that no store of the same
// name there is replaced.
std::string DxlStorePath(const std::string& destination, const std::string& dxl_path);

// Imports `dxl_path` (a file or a folder of them) into `store_path`, telling the bytes read so far
// and asking `stop` between pieces. "" when the store was written; otherwise the message to show
// ("... cannot be imported: " and the reason).
std::string ImportDxlStore(const std::string& dxl_path, const std::string& store_path,
                           std::function<void(std::uint64_t done, std::uint64_t total)> progress,
                           std::function<bool()> stop);

}  // namespace ui
