// Addresses for people whose Internet address is not known. A mail header,
// an iCalendar ORGANIZER or ATTENDEE and a vCard MEMBER need an address;
// without one, mail programs drop the person or show no sender. Such a
// person gets an address made from the Notes name in the reserved
// ".invalid" domain (RFC 2606): it can never be delivered, and every
// reader shows the display name beside it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "notes/address_translation.h"

namespace notes {

// The domain of a name without organisation components.
inline constexpr std::string_view kPlaceholderDomain = "notes.invalid";

// The address made for a Notes name. The common name ("CN=Ann Lee", or
// the first component of "Ann Lee/Sales/Acme", or a flat name) gives the
// local part, each run of blanks, dots and the punctuation ,;:"()<>[]\@
// becoming one "."; the organisational
// components (OU=, O=, C=, tags dropped) give the domain labels in their
// order, then "invalid". "CN=Ann Lee/OU=Sales/O=Acme" gives
// "Ann.Lee@Sales.Acme.invalid", "Ann Lee" gives "Ann.Lee@notes.invalid".
// A routing domain after "@" is dropped. Letters, digits, "-" and "_"
// stay as written; every other byte of the local part is written "=XX"
// (its hexadecimal value), and of a domain label as its two hexadecimal
// digits, a blank there becoming "-". The local part keeps at most 64
// octets and a label 63. Empty when the name gives no local part.
std::string PlaceholderAddress(std::string_view notes_name);

// The run log's line after the totals, written when a run gave any
// person a placeholder address (`count`: the people, once per database):
// "Names given an address in the .invalid domain:\t" and the count.
std::string PlaceholderTotalLine(std::uint64_t count);

// The distinct placeholder addresses of one database, counted as the
// entries that carry them are written.
class PlaceholderTally {
 public:
  // Notes the placeholders of `list`; returns how many were not seen before.
  std::uint64_t Add(const MailAddressList& list);
  // Notes one placeholder address; true when it was not seen before.
  bool Add(const std::string& address);
  std::uint64_t Count() const { return seen_.size(); }
  void Clear() { seen_.clear(); }

 private:
  std::set<std::string> seen_;
};

}  // namespace notes
