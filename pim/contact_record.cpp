/*
 * Resets a record while keeping IsRead, and tests whether a record holds anything beyond its ID,
 * read mark, stop reason and group data.
 */
#include "pim/contact_record.h"

namespace pim {

void ResetContactRecord(ContactRecord& record) {
  std::uint8_t is_read = record.IsRead;
  record = ContactRecord{};
  record.IsRead = is_read;
}

bool NothingRead(const ContactRecord& record) {
  ContactRecord rest = record;
  rest.IsRead = 0;
  rest.ReadError.clear();
  rest.Unid.clear();
  rest.GroupNames.clear();
  rest.GroupMembers.clear();
  return rest == ContactRecord{};
}

}  // namespace pim
