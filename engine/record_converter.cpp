#include "engine/record_converter.h"

#include "engine/nsf_exporter.h"
#include "mail/mail_reader.h"
#include "mail/mail_record.h"
#include "mail/mail_writer.h"
#include "mail/mbox_file.h"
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

  void BeginFolder(const std::string& folder_path, bool mbox_mode) override {
    mbox_mode_ = mbox_mode;
    mbox_path_ = folder_path + "MboxFile.mbx";
    if (mbox_mode) mbox_.Open(mbox_path_);
  }

  void EndFolder() override { mbox_.Close(); }

  bool Convert(DocumentKind kind, NOTEID note_id, std::uint8_t is_read,
               const OutputNamer& name_output) override {
    const std::string output_name = Read(kind, note_id, is_read);
    const bool into_mbox =
        mbox_mode_ && (kind == DocumentKind::Mail || kind == DocumentKind::Task);
    const OutputChoice choice = name_output(output_name);
    const bool written = Write(kind, into_mbox ? mbox_path_ : choice.Path, note_id,
                               into_mbox ? &mbox_ : nullptr);
    Clear(kind);
    return written;
  }

 private:
  std::string Read(DocumentKind kind, NOTEID note_id, std::uint8_t is_read) {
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

  bool Write(DocumentKind kind, const std::string& output_path, NOTEID note_id,
             mail::MboxFile* mbox) {
    const LNDatabase& database = exporter_.Database;
    app::CLotusNotesApp& settings = exporter_.App();
    app::LogWriter& log = exporter_.Log();
    switch (kind) {
      case DocumentKind::Mail:
        return mail::WriteMail(mail_, output_path, note_id, mbox != nullptr, mbox, database,
                               settings, log);
      case DocumentKind::Task:
        return mail::WriteTask(task_, output_path, note_id, mbox != nullptr, mbox, database,
                               settings, log);
      case DocumentKind::Calendar:
        return pim::WriteCalendarFile(calendar_, output_path, note_id, database, settings, log);
      case DocumentKind::Contact:
        return pim::WriteContactFile(contact_, output_path, note_id, database, settings, log);
      case DocumentKind::Group:
        return pim::WriteGroupFile(contact_, output_path, log);
      case DocumentKind::Unknown:
        break;
    }
    return false;
  }

  void Clear(DocumentKind kind) {
    switch (kind) {
      case DocumentKind::Mail: mail::ClearMailRecord(mail_); break;
      case DocumentKind::Task: mail::ClearTaskRecord(task_); break;
      case DocumentKind::Calendar: pim::ResetCalendarRecord(calendar_); break;
      case DocumentKind::Contact:
      case DocumentKind::Group: pim::ResetContactRecord(contact_); break;
      case DocumentKind::Unknown: break;
    }
  }

  NsfExporter& exporter_;
  bool mbox_mode_ = true;
  std::string mbox_path_;
  mail::MboxFile mbox_;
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
