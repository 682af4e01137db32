#include "pim/calendar_record.h"

namespace pim {

void ResetCalendarRecord(CalendarRecord& record) {
  std::uint8_t is_read = record.IsRead;
  record = CalendarRecord{};
  record.IsRead = is_read;
}

}  // namespace pim
