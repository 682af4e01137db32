// Output names: how Notes names and document subjects become file and
// directory names that stay inside the destination.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The longest file or directory name the file system takes, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

// Replaces each line feed, carriage return, "/", ":", "*", "?", "<", ">",
// "|" and "\" with one blank; nothing else changes.
std::string CleanFileName(std::string_view name);

// A directory name made from one Notes folder name component: cleaned, an
// empty, "." or ".." component becomes "_", and a name longer than the file
// system allows is shortened, so that it always names one directory inside
// its parent.
std::string SafeDirectoryName(std::string_view component);

// The output file name of a document: the cleaned name, shortened where
// needed so that name + index + extension fits the file system, then the
// index and the extension ("Hello[Ann Lee]" 4 ".eml" -> "Hello[Ann Lee]4.eml").
std::string OutputFileName(std::string_view name, unsigned long long index,
                           std::string_view extension);

// Cuts `text` to at most `max_bytes` without splitting a UTF-8 character.
std::string TruncateUtf8(std::string_view text, size_t max_bytes);

}  // namespace engine
