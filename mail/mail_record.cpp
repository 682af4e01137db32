#include "mail/mail_record.h"

namespace mail {

void ClearMailRecord(MailRecord& record) { record = MailRecord(); }

void ClearTaskRecord(TaskRecord& record) {
  std::uint8_t is_read = record.IsRead;
  record = TaskRecord();
  record.IsRead = is_read;
}

std::string OutputName(const MessageContent& record) {
  if (record.From.empty()) return record.Subject;
  return record.Subject + "[" + record.From + "]";
}

}  // namespace mail
