/*
 * Checks the SMTP domain and new folder names the user types, and turns each refusal into the
 * dialog's fixed message. Each *Error function returns nothing exactly when its matching Is* check
 * passes.
 */
#include "notes/setting_rules.h"

#include <algorithm>

namespace notes {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsValidSmtpDomain(std::string_view domain) {
  // Only the first "." splits the domain: in "mail.example.com" the ending is "example.com", and
  // its "." is not a letter, so the domain is refused.
  size_t dot = domain.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view word = domain.substr(0, dot);
  std::string_view ending = domain.substr(dot + 1);
  if (ending.size() < 2 || !std::all_of(ending.begin(), ending.end(), IsAsciiLetter)) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_';
  });
}

std::optional<std::string> SmtpDomainError(std::string_view domain) {
  if (IsValidSmtpDomain(domain)) return std::nullopt;
  return std::string(kInvalidDomainMessage);
}

bool IsValidFolderName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

std::optional<std::string> FolderNameError(std::string_view name) {
  if (IsValidFolderName(name)) return std::nullopt;
  return std::string(kInvalidFolderNameMessage);
}

std::optional<std::string> FolderMappingError(
    const std::map<std::string, std::string>& folder_name_map) {
  // One non-empty new name anywhere in the map is enough; an empty map gets the message.
  for (const auto& [folder, new_name] : folder_name_map)
    if (!new_name.empty()) return std::nullopt;
  return std::string(kNoFolderMappingMessage);
}

}  // namespace notes
