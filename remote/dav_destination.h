// Calendar entries and cards into a CalDAV and CardDAV server: per
// database a calendar and an address book named after it (found or made
// in the user's homes, see dav_collections.h), each entry PUT as its own
// resource named by its UID with "If-None-Match: *", so nothing on the
// server is overwritten. A resource that is there already (412) is one an
// earlier run sent: it counts as sent. Every other failure is an error
// line with the server's answer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "pim/entry_destination.h"

namespace remote {

// The UID property's value of an iCalendar object or vCard (its folded
// lines joined); "" when it has none.
std::string EntryUid(std::string_view bytes);

// The resource name of an entry of UID `uid`: the UID ("urn:uuid:"
// dropped) as one path segment, with ".ics" or ".vcf".
std::string ResourceNameOf(std::string_view uid, pim::EntryKind kind);

// Whether the account can be used: finds the user's calendar home.
// "" when it can, else a message that names the server and why.
std::string CheckDavAccount(const app::DavServerAccount& account);

std::unique_ptr<pim::EntryDestination> MakeDavDestination(const app::DavServerAccount& account,
                                                          app::LogWriter& log);

}  // namespace remote
