/*
 * Helpers over the record types: an emptiness test, resets by assigning a fresh record, and the
 * output-name builder.
 */
#include "mail/mail_record.h"

namespace mail {

bool NothingRead(const MessageContent& content) {
  return content.From.empty() && content.To.empty() && content.Cc.empty() && content.Bcc.empty() &&
         content.Subject.empty() && content.DateText.empty() && content.Body.empty() &&
         content.MimeMessage.empty() && content.Attachments.empty();
}

void ClearMailRecord(MailRecord& record) { record = MailRecord(); }

void ClearTaskRecord(TaskRecord& record) {
  // IsRead alone survives the reset; every other task field returns to its default.
  std::uint8_t is_read = record.IsRead;
  record = TaskRecord();
  record.IsRead = is_read;
}

std::string OutputName(const MessageContent& record) {
  // Subject "Hi" with From "Ann" gives "Hi[Ann]".
  if (record.From.empty()) return record.Subject;
  return record.Subject + "[" + record.From + "]";
}

}  // namespace mail
