// Where calendar entries, contacts and group cards go when they do not go
// into files of their folder's directory: a calendar and an address book
// of a server. The converter hands each one's bytes in the standard
// layout, as it would write them into its file.
#pragma once

#include <string>
#include <string_view>

#include "ln/ln.h"

namespace pim {

enum class EntryKind { CalendarEntry, Contact, GroupCard };

class EntryDestination {
 public:
  virtual ~EntryDestination() = default;

  // Sends one entry, document `note_id` of the database `database` (its
  // output folder, "/out/mail.nsf/"): an iCalendar object for a calendar
  // entry, a vCard for a contact or a group. True when the destination
  // holds it, sent now, by an earlier run or for another folder that
  // lists the same document; false after the destination has logged why
  // not with an "ERROR:" line and counted one error.
  virtual bool Put(const std::string& database, NOTEID note_id, EntryKind kind,
                   std::string_view bytes) = 0;
};

}  // namespace pim
