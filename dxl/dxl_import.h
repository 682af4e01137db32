// `pellitrane import-dxl`: builds an NSF store from Notes XML (DXL) exports.
// An input is a DXL file (a whole database: its documents go into ($All)
// and, by form, into the standard views) or a folder tree of DXL files
// (each file's path names the folder its documents belong to; see
// dxl/folder_names.h). A document met in several files (same UNID) is one
// document in several folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dxl/import_notes.h"
#include "ln/store_builder.h"

namespace dxl {

struct ImportOptions {
  std::vector<std::string> Inputs;
  std::string StorePath;
  // The database title; empty: the title of the first export that has
  // one, else the store's file name without its extension.
  std::string Title;
  // Called as the inputs are read: bytes read so far, of all.
  std::function<void(uint64_t done, uint64_t total)> Progress;
};

struct ImportSummary {
  ln::StoreSummary Store;
  size_t Files = 0;
  // What was imported as something else or left out.
  std::vector<ImportNote> Notes;
};

// Reads every input and writes the store, which replaces StorePath only
// when complete. Throws DxlError for input it cannot take (naming the
// file, line and element), ln::StoreWriteError when the store cannot be
// written and std::runtime_error when the attachment spool fails.
ImportSummary ImportDxl(const ImportOptions& options);

}  // namespace dxl
