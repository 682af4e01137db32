// The finished-marker of a database's output folder: a small file that a
// run over all files writes once the database's last folder is complete
// without an error. It names the database and the output options it was
// converted with, so a later run with --resume can leave a finished
// database alone, and a run that stopped or failed half way leaves none.
#pragma once

#include <optional>
#include <string>

#include "app/conversion_settings.h"

namespace engine {

// The marker's file name inside the database's output folder.
inline constexpr const char* kFinishedMarkerName = ".pellitrane-finished";

struct FinishedMarker {
  std::string Database;  // the NSF file's path as the run named it
  std::string Options;   // OutputOptionsKey of the run
};

// A key of every setting that changes what a run writes (dates, address
// translation, folder mapping, views, document options, MBOX or EML,
// layout, code page): 16 hex digits of the FNV-1a hash of their text.
// Settings that write the same give the same key in every process on every
// machine; values that are not in use (a pattern while addresses are not
// translated) do not count.
std::string OutputOptionsKey(const app::ConversionSettings& settings);

// The marker in `folder` (ending in "/"); nothing when there is none or it
// is not one of ours. A symbolic link is never read.
std::optional<FinishedMarker> ReadFinishedMarker(const std::string& folder);

// Removes the marker from `folder` (a link of that name too, never what it
// points to), for a run that changes the folder's output otherwise.
void RemoveFinishedMarker(const std::string& folder);

// Writes the marker under a temporary name and renames it into place, so
// no cut marker can claim a finished database. False when it failed.
bool WriteFinishedMarker(const std::string& folder, const FinishedMarker& marker);

}  // namespace engine
