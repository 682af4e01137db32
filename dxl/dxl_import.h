// `pellitrane import-dxl`: builds an NSF store from Notes XML (DXL) exports.
// An input is a DXL file (a whole database: its documents go into ($All)
// and, by form, into the standard views) or a folder tree of DXL files
// (each file's path names the folder its documents belong to; see
// dxl/folder_names.h). A document met again in another file (same UNID,
// form, note ID and modified date) is one document in several folders; a
// UNID met twice in one file, or with other note info, is another document,
// kept under a new UNID derived from the first with a note naming both.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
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
  // Asked after each piece read (from the importing thread); true stops
  // the import with ImportStopped and leaves no temporary store.
  std::function<bool()> StopRequested;
};

class ImportStopped : public std::runtime_error {
 public:
  ImportStopped() : std::runtime_error("stopped") {}
};

struct ImportSummary {
  ln::StoreSummary Store;
  size_t Files = 0;
  // What was imported as something else or left out.
  std::vector<ImportNote> Notes;
};

// Reads every input and writes the store, which replaces StorePath only
// when complete; temporary stores of StorePath left by a writer that was
// killed are removed first (with a note). Throws DxlError for input it
// cannot take (naming the file, line and element) and for an input that
// cannot be listed or read or that is the output, ln::StoreWriteError when
// the store cannot be written, std::runtime_error when the attachment spool
// fails, and ImportStopped.
ImportSummary ImportDxl(const ImportOptions& options);

}  // namespace dxl
