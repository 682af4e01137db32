/*
 * Clears or tests a CalendarRecord against a default one, keeping or ignoring IsRead, the
 * identifiers, the links and ReadError.
 */
#include "pim/calendar_record.h"

namespace pim {

void ResetCalendarRecord(CalendarRecord& record) {
  std::uint8_t is_read = record.IsRead;
  record = CalendarRecord{};
  record.IsRead = is_read;
}

bool NothingRead(const CalendarRecord& record) {
  CalendarRecord rest = record;
  rest.IsRead = 0;
  rest.ReadError.clear();
  rest.Uid.clear();
  rest.Unid.clear();
  rest.DocumentLinks = {};
  return rest == CalendarRecord{};
}

}  // namespace pim
