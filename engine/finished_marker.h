// The finished-marker of a database's output folder: a small file that a
// run over all files writes once the database's last folder is complete
// without an error and every output is on the disk. It names the database,
// the output options it was converted with and each output file with its
// size, so a later run with --resume can leave a finished database alone
// once it has seen that its files are all still there, and a run that
// stopped or failed half way leaves none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_settings.h"

namespace engine {

// The marker's file name inside the database's output folder.
inline constexpr const char* kFinishedMarkerName = ".pellitrane-finished";

// One output file of a finished database: its path below the database's
// folder and its size.
struct FinishedOutput {
  std::string Path;
  std::uint64_t Size = 0;
  friend bool operator==(const FinishedOutput&, const FinishedOutput&) = default;
};

struct FinishedMarker {
  std::string Database;  // the NSF file's path as the run named it
  std::string Options;   // OutputOptionsKey of the run
  // The outputs, in path order; nothing in a marker of an older version,
  // which did not list them: such a marker is not proof of a finished
  // database.
  std::optional<std::vector<FinishedOutput>> Outputs = std::nullopt;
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

// Writes the marker under a temporary name, flushes it to the disk and
// renames it into place, so no cut marker can claim a finished database.
// False when it failed (also for a path that has a line break).
bool WriteFinishedMarker(const std::string& folder, const FinishedMarker& marker);

// The output files this program wrote below `folder` (ending in "/"), in
// path order: regular files of the names it writes, not the lock, the
// owner record nor the marker; links are never followed.
std::vector<FinishedOutput> ListFinishedOutputs(const std::string& folder);

// Empty when each output the marker lists is a regular file below `folder`
// with its recorded size; otherwise the first that is not, in words
// ("Inbox/MboxFile.mbx is missing"). A marker without the list gets
// "the marker lists no output files".
std::string MissingOutput(const std::string& folder, const FinishedMarker& marker);

}  // namespace engine
