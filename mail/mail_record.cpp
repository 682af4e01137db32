#include "mail/mail_record.h"

namespace mail {
namespace {

template <class Record>
std::string NameOf(const Record& record) {
  if (record.From.empty()) return record.Subject;
  return record.Subject + "[" + record.From + "]";
}

}  // namespace

void ClearMailRecord(MailRecord& record) { record = MailRecord(); }

void ClearTaskRecord(TaskRecord& record) {
  std::uint8_t is_read = record.IsRead;
  record = TaskRecord();
  record.IsRead = is_read;
}

std::string OutputName(const MailRecord& record) { return NameOf(record); }
std::string OutputName(const TaskRecord& record) { return NameOf(record); }

}  // namespace mail
