/*
 * Builds an undeliverable ".invalid" address from a Notes hierarchical name. PlaceholderAddress
 * splits the name at "/" and cuts a routing domain after "@" off the last component. It then
 * strips each component's tag, makes the first component the local part and makes the rest the
 * domain labels. PlaceholderTally keeps a set of the addresses written for one database, so each
 * distinct placeholder is counted once, however many entries carry it.
 */
#include "notes/placeholder_address.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace notes {
namespace {

// These are the RFC 5321 limits: 64 octets for a local part and 63 for a DNS label.
constexpr std::size_t kMaxLocalPart = 64;
constexpr std::size_t kMaxLabel = 63;
constexpr char kHex[] = "0123456789ABCDEF";

bool IsLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A component without its "CN=", "OU=", "O=" or "C=" tag (any letter case).
std::string_view Untagged(std::string_view component) {
  component = Trimmed(component);
  for (std::string_view tag : {"CN=", "OU=", "O=", "C="}) {
    // A component shorter than the tag cannot carry it. Tags are compared after upper-casing, so
    // "cn=" matches "CN=".
    if (component.size() < tag.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < tag.size(); ++i)
      same = same && std::toupper(static_cast<unsigned char>(component[i])) == tag[i];
    if (same) return Trimmed(component.substr(tag.size()));
  }
  return component;
}

// Characters that only part the words of a name: blanks, dots and the
// punctuation of "Lee, Ann" or "Ann (Sales)".
bool IsSeparator(unsigned char c) {
  return std::string_view(" \t.,;:\"()<>[]\\@").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// The local part: a dot-atom that never starts or ends with "." and never
// holds two in a row.
std::string LocalPart(std::string_view name) {
  std::string out;
  bool dot = false;
  for (unsigned char c : name) {
    if (IsSeparator(c)) {
      // A separator only marks that a dot is due. A run of separators gives one dot, no dot is due
      // before the first kept character, and a trailing separator appends nothing.
      dot = !out.empty();
      continue;
    }
    std::string piece;
    if (IsLetterOrDigit(c) || c == '-' || c == '_') {
      piece.push_back(static_cast<char>(c));
    } else {
      // Every other byte, each byte of a UTF-8 sequence included, becomes "=XX": "é" (C3 A9) gives
      // "=C3=A9".
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    }
    const std::size_t extra = (dot ? 1 : 0) + piece.size();
    // A piece and its pending dot go in whole or not at all, so the limit never splits an escape.
    // Reading stops at the first piece that does not fit.
    if (out.size() + extra > kMaxLocalPart) break;
    if (dot) out.push_back('.');
    dot = false;
    out += piece;
  }
  return out;
}

// A domain label: letters, digits and inner "-".
std::string Label(std::string_view component) {
  std::string out;
  for (unsigned char c : component) {
    if (IsLetterOrDigit(c) || c == '-') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' || c == '.' || c == '_') {
      // "Sales Dept" gives "Sales-Dept".
      out.push_back('-');
    } else {
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  // The label is cut to 63 before the leading and trailing "-" are trimmed. A label made only of
  // separators therefore comes out empty, and the caller skips it.
  out.resize(std::min(out.size(), kMaxLabel));
  const std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of('-') - first + 1);
}

}  // namespace

std::string PlaceholderAddress(std::string_view notes_name) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  // The "<=" makes a trailing "/" give an empty last component and an empty name give one empty
  // component, so back() always exists.
  while (start <= notes_name.size()) {
    std::size_t slash = notes_name.find('/', start);
    if (slash == std::string_view::npos) slash = notes_name.size();
    components.push_back(notes_name.substr(start, slash - start));
    start = slash + 1;
  }
  // "Ann Lee/Acme@AcmeDomain": the routing domain is no part of the name.
  std::string_view& last = components.back();
  last = last.substr(0, last.find('@'));

  const std::string local = LocalPart(Untagged(components.front()));
  if (local.empty()) return {};
  std::string domain;
  for (std::size_t i = 1; i < components.size(); ++i) {
    const std::string label = Label(Untagged(components[i]));
    if (!label.empty()) domain += label + ".";
  }
  // With no organisation label the domain is notes.invalid. Otherwise each label already ends in
  // ".", so "Sales.Acme." plus "invalid" gives "Sales.Acme.invalid".
  domain += domain.empty() ? std::string(kPlaceholderDomain) : std::string("invalid");
  return local + "@" + domain;
}

std::string PlaceholderTotalLine(std::uint64_t count) {
  return "Names given an address in the .invalid domain:\t" + std::to_string(count);
}

std::uint64_t PlaceholderTally::Add(const MailAddressList& list) {
  std::uint64_t added = 0;
  for (const MailAddress& entry : list)
    if (entry.Placeholder && Add(entry.Address)) ++added;
  return added;
}

// The second member returned by insert is true only when the address was not already in the set.
bool PlaceholderTally::Add(const std::string& address) { return seen_.insert(address).second; }

}  // namespace notes
