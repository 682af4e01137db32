#include "engine/record_converter.h"

#include "engine/nsf_exporter.h"
#include "mail/mail_reader.h"
#include "mail/mail_record.h"
#include "mail/mail_writer.h"
#include "mail/task_reader.h"
#include "mail/task_writer.h"
#include "pim/calendar_reader.h"
#include "pim/calendar_record.h"
#include "pim/contact_reader.h"
#include "pim/contact_record.h"
#include "pim/group_writer.h"
#include "pim/ics_writer.h"
#include "pim/vcard_writer.h"

namespace engine {
namespace {

class RecordConverter : public DocumentConverter {
 public:
  explicit RecordConverter(NsfExporter& exporter) : exporter_(exporter) {}

  std::string Read(DocumentKind kind, NOTEID note_id, std::uint8_t is_read) override {
    const LNDatabase& database = exporter_.Database;
    const app::CLotusNotesApp& settings = exporter_.App();
    switch (kind) {
      case DocumentKind::Mail:
        mail_ = mail::ReadMail(database, note_id, settings);
        mail_.IsRead = is_read;
        return SubjectAndSender(mail_.Subject, mail_.From);
      case DocumentKind::Task:
        task_ = mail::ReadTask(database, note_id, settings);
        task_.IsRead = is_read;
        return SubjectAndSender(task_.Subject, task_.From);
      case DocumentKind::Calendar:
        calendar_ = pim::ReadCalendarEntry(database, note_id, settings);
        calendar_.IsRead = is_read;
        return SubjectAndSender(calendar_.Subject, calendar_.From);
      case DocumentKind::Contact:
        contact_ = pim::ReadContact(database, note_id, settings);
        contact_.IsRead = is_read;
        return !contact_.FullNameInput.empty() ? contact_.FullNameInput : contact_.FirstName;
      case DocumentKind::Group:
        contact_ = pim::ReadContact(database, note_id, settings);
        contact_.IsRead = is_read;
        return !contact_.ListName.empty() ? contact_.ListName : contact_.ListDescription;
      case DocumentKind::Unknown:
        break;
    }
    return "";
  }

  void Write(DocumentKind kind, const std::string& output_path, NOTEID note_id,
             mail::MboxFile* mbox) override {
    const LNDatabase& database = exporter_.Database;
    app::CLotusNotesApp& settings = exporter_.App();
    app::LogWriter& log = exporter_.Log();
    switch (kind) {
      case DocumentKind::Mail:
        mail::WriteMail(mail_, output_path, note_id, mbox != nullptr, mbox, database, settings,
                        log);
        break;
      case DocumentKind::Task:
        mail::WriteTask(task_, output_path, note_id, mbox != nullptr, mbox, database, settings,
                        log);
        break;
      case DocumentKind::Calendar:
        pim::WriteCalendarFile(calendar_, output_path, note_id, database, settings, log);
        break;
      case DocumentKind::Contact:
        pim::WriteContactFile(contact_, output_path, note_id, database, settings, log);
        break;
      case DocumentKind::Group:
        pim::WriteGroupFile(contact_, output_path, log);
        break;
      case DocumentKind::Unknown:
        break;
    }
  }

  void Clear(DocumentKind kind) override {
    switch (kind) {
      case DocumentKind::Mail: mail::ClearMailRecord(mail_); break;
      case DocumentKind::Task: mail::ClearTaskRecord(task_); break;
      case DocumentKind::Calendar: pim::ResetCalendarRecord(calendar_); break;
      case DocumentKind::Contact:
      case DocumentKind::Group: pim::ResetContactRecord(contact_); break;
      case DocumentKind::Unknown: break;
    }
  }

 private:
  NsfExporter& exporter_;
  mail::MailRecord mail_;
  mail::TaskRecord task_;
  pim::CalendarRecord calendar_;
  pim::ContactRecord contact_;
};

}  // namespace

std::string SubjectAndSender(const std::string& subject, const std::string& from) {
  return from.empty() ? subject : subject + "[" + from + "]";
}

std::unique_ptr<DocumentConverter> MakeRecordConverter(NsfExporter& exporter) {
  return std::make_unique<RecordConverter>(exporter);
}

}  // namespace engine
