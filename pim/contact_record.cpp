#include "pim/contact_record.h"

namespace pim {

void ResetContactRecord(ContactRecord& record) {
  std::uint8_t is_read = record.IsRead;
  record = ContactRecord{};
  record.IsRead = is_read;
}

}  // namespace pim
