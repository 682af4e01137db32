// Output names: how Notes names and document subjects become file and
// directory names that stay inside the destination and that every common
// file system can hold.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The longest file or directory name the file system takes, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

// Replaces each line feed, carriage return, "/", ":", "*", "?", "<", ">",
// "|" and "\" with one blank, and cleans the name of control characters and
// invalid UTF-8 as RemoveControlCharacters does.
std::string CleanFileName(std::string_view name);

// Replaces each control character (C0, DEL and C1, so no terminal escape
// sequence survives) with one blank and each byte that is not part of valid
// UTF-8 with U+FFFD.
std::string RemoveControlCharacters(std::string_view text);

// Whether Windows reserves `name` for a device: con, prn, aux, nul, com1 to
// com9 or lpt1 to lpt9 in any letter case, alone or before an extension
// ("con.txt", "Nul.tar.gz"), trailing blanks before the extension ignored.
bool IsDeviceName(std::string_view name);

// `name` with "_" after a device name ("con.txt" -> "con_.txt"); other names
// are returned unchanged.
std::string AvoidDeviceName(std::string_view name);

// A directory name made from one Notes folder name component: cleaned, an
// empty, "." or ".." component becomes "_", a device name gets "_", and a
// name longer than the file system allows is shortened, so that it always
// names one directory inside its parent.
std::string SafeDirectoryName(std::string_view component);

// The final checks of any directory name: shortened to the file system's
// limit, "_" for an empty, "." or ".." name, "_" after a device name.
std::string PortableDirectoryName(std::string_view name);

// The output file name of a document: the cleaned name, shortened where
// needed so that name + index + extension fits the file system, then the
// index and the extension ("Hello[Ann Lee]" 4 ".eml" -> "Hello[Ann Lee]4.eml");
// a result that is a device name ("com" 4 ".eml") gets "_" ("com4_.eml").
std::string OutputFileName(std::string_view name, unsigned long long index,
                           std::string_view extension);

// Cuts `text` to at most `max_bytes` without splitting a UTF-8 character.
std::string TruncateUtf8(std::string_view text, size_t max_bytes);

// `name` in lower case, for telling whether two names would collide on a
// file system that ignores letter case ("Inbox", "INBOX", "inbox").
std::string CaseFoldedName(std::string_view name);

}  // namespace engine
