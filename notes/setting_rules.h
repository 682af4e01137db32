// The rules the advanced settings apply to what the user types: the SMTP
// domain of address translation and the new names of mapped folders. The
// dialog and the command line share them, with the dialog's own texts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace notes {

inline constexpr std::string_view kInvalidDomainMessage = "Please enter valid domain name";
inline constexpr std::string_view kInvalidFolderNameMessage = "please enter valid folder name";
inline constexpr std::string_view kFolderMappingSavedMessage = " Folder mapping saved Successfully";
inline constexpr std::string_view kNoFolderMappingMessage =
    "Folder mapping cannot be applied.Please Select folder for mapping";

// A domain is accepted when it holds a "."; the text after the first "." is
// at least two ASCII letters and nothing else; and the text before it (which
// may be empty) holds only ASCII letters, digits, "-" and "_". So
// "example.com" is accepted, "mail.example.com", "example.c" and
// "my domain.com" are not.
bool IsValidSmtpDomain(std::string_view domain);

// kInvalidDomainMessage when the domain is refused, nothing when accepted.
std::optional<std::string> SmtpDomainError(std::string_view domain);

// A new folder name is accepted when it is not empty and holds none of
// \ / : * ? " < > |.
bool IsValidFolderName(std::string_view name);

// kInvalidFolderNameMessage when the name is refused, nothing when accepted.
std::optional<std::string> FolderNameError(std::string_view name);

// kNoFolderMappingMessage when folder mapping is asked for but no folder of
// `folder_name_map` has a new name, nothing otherwise.
std::optional<std::string> FolderMappingError(
    const std::map<std::string, std::string>& folder_name_map);

}  // namespace notes
