// Notes names to e-mail addresses. A document carries each address header
// twice: as Notes names ("CN=Jane Roe/OU=Sales/O=Corp", a ";"-joined list)
// and, when the mail passed an Internet gateway, as Internet addresses,
// where "." stands for a recipient without one. These conversions turn the
// pair into the one address text the writers put in the header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_settings.h"

namespace notes {

// The common name of a hierarchical Notes name: the text after "CN=" up to
// the next "/" (or the end); empty when the name has no "CN=".
// "CN=Jane Roe/OU=Sales/O=Corp" gives "Jane Roe"; "Jane Roe/Corp" gives "".
std::string CommonName(std::string_view name);

// An SMTP address built from a common name with one of the eight patterns
// of kSmtpPatterns (0 "Firstname@domainname" ... 7 "LI.Firstname@domainname").
// The name splits at its last blank into first and last name, and every
// blank is removed from both; a name without a blank is all first name,
// with "SMTP" as last name. FI and LI are the first characters of each.
// Letter case and every other character stay as written. An index outside
// the list builds no address: the common name comes back unchanged.
std::string SmtpFromName(std::string_view common_name, std::int32_t pattern_index,
                         std::string_view domain);

// SmtpFromName with the pattern SmtpPatternIndex and the domain SmtpDomain.
std::string SmtpFromName(std::string_view common_name, const app::ConversionSettings& settings);

// The header text when address translation is off: Internet addresses where
// there are some, otherwise the common names of the Notes names (or the
// names themselves when they have no common name).
std::string ResolveAddressList(std::string_view internet_text, std::string_view notes_text);

// The header text when address translation is on: Internet addresses where
// there are some, otherwise an address made for each Notes name, from the
// SMTP pattern (UseSmtpPattern 1) or looked up in CsvAddressMap (a name the
// map lacks stays as it is).
std::string TranslateAddressList(std::string_view internet_text, std::string_view notes_text,
                                 const app::ConversionSettings& settings);

// The conversion the readers use: TranslateAddressList when
// TranslateAddresses is 1, otherwise ResolveAddressList.
std::string ConvertAddressList(std::string_view internet_text, std::string_view notes_text,
                               const app::ConversionSettings& settings);

// One recipient or sender as a mail header names it: a display name, an
// Internet address, or both. Either may be empty, never both.
struct MailAddress {
  std::string DisplayName;
  std::string Address;
  // The address was made from the Notes name (PlaceholderAddress), as
  // the person has no known Internet address.
  bool Placeholder = false;

  friend bool operator==(const MailAddress&, const MailAddress&) = default;
};
using MailAddressList = std::vector<MailAddress>;

// The entries of one address header, each Notes name kept with its
// Internet address. The two ";" lists are parallel ("." in the Internet
// list marks a name without an address); the Notes common name is the
// display name and the Internet address the address. A name without an
// Internet address gets one from the address translation when it is on
// (the pattern, or the CSV map), else one made from the Notes name in the
// ".invalid" domain (PlaceholderAddress, marked Placeholder). A Notes name
// that is itself an address ("ann@example.com" or "Ann <ann@example.com>")
// gives that address. When the lists do not line up, the Internet list
// alone gives the entries (or the Notes list, when there is no Internet
// list).
MailAddressList ConvertAddressEntries(std::string_view internet_text, std::string_view notes_text,
                                      const app::ConversionSettings& settings);

}  // namespace notes
