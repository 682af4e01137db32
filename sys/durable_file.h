// Putting written files on the disk before anything claims they are there:
// a file system flushed as a whole, and a small record file written so that
// after a power cut it is either whole under its name or not there at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Writes the data and metadata of every file on the file system that holds
// `path` (a file or directory) to the disk and waits for it: one call for
// all the files a database wrote, cheaper than a sync of each. False when
// the system reports a failure.
bool SyncFileSystemOf(const std::string& path);

// Flushes the directory `path` itself, so names made or renamed in it last.
bool SyncDirectory(const std::string& path);

// Writes `bytes` to `path` under its partial name, flushes it to the disk,
// renames it into place and flushes its directory. A link at `path` is
// replaced, never followed. False when any step failed; no partial file is
// left then.
bool WriteDurableFile(const std::string& path, std::string_view bytes);

// The lines of the small record file at `path` (the finished-marker, the
// owner record) when it is a regular file, never a link, of less than
// `limit` bytes whose first line is `first_line`; the lines after it.
std::optional<std::vector<std::string>> ReadRecordLines(const std::string& path,
                                                        std::string_view first_line,
                                                        std::uint64_t limit);

// True when `line` is `field` and a value; the value in `value`.
bool TakeField(const std::string& line, std::string_view field, std::string& value);

}  // namespace sys
