#include "engine/record_converter.h"

#include <initializer_list>
#include <optional>

#include "engine/nsf_exporter.h"
#include "engine/mail_destinations.h"
#include "mail/mail_destination.h"
#include "mail/mail_reader.h"
#include "mail/mail_record.h"
#include "mail/mbox_file.h"
#include "mail/message_writer.h"
#include "sys/write_behind.h"
#include "mail/task_reader.h"
#include "notes/placeholder_address.h"
#include "pim/calendar_reader.h"
#include "pim/calendar_record.h"
#include "pim/combined_files.h"
#include "pim/contact_reader.h"
#include "pim/contact_record.h"
#include "pim/entry_destination.h"
#include "pim/group_directory.h"
#include "pim/group_writer.h"
#include "pim/ics_writer.h"
#include "pim/vcard_writer.h"

namespace engine {
namespace {

// Reads each document once into a record of its kind and writes it from
// that record; the record lives for the one call.
class RecordConverter : public DocumentConverter {
 public:
  explicit RecordConverter(NsfExporter& exporter) : exporter_(exporter) {}

  void BeginFolder(const std::string& folder_path, bool mbox_mode) override {
    // A database's groups and placeholder addresses are its own.
    const void* database = exporter_.Database.Data().get();
    if (database != database_ || exporter_.DatabasePath() != database_path_) {
      database_ = database;
      database_path_ = exporter_.DatabasePath();
      groups_.reset();
      placeholders_.Clear();
    }
    mbox_mode_ = mbox_mode;
    mbox_.Close();
    folder_path_ = folder_path;
    combined_.reset();
    if (exporter_.Settings.CombineFiles && Standard()) combined_.emplace(folder_path);
    if (!destination_) destination_ = MakeMailDestination(exporter_.Settings, exporter_.Log());
    if (destination_) {
      destination_->BeginFolder(FolderPlaceOf(exporter_.OutputFolder, folder_path));
      return;
    }
    // A file that cannot be created is reported by the writer, one line
    // per document that could not be written. The classic layout gives
    // every folder its MBOX file; the standard layout makes it with the
    // folder's first mail, so a folder without mail (a calendar, the
    // contacts) holds no empty one.
    mbox_pending_ = mbox_mode && Standard();
    if (mbox_mode && !mbox_pending_) mbox_.Open(folder_path + kMboxFileName);
  }

  bool EndFolder() override {
    // A combined file that cannot be written is logged and counted by it.
    if (combined_) combined_->Write(exporter_.Settings, exporter_.Log());
    combined_.reset();
    if (destination_) {
      // The empty directory goes first: a Thunderbird folder's file takes
      // its name.
      RemoveUnusedDirectory(exporter_.OutputFolder, folder_path_);
      return destination_->EndFolder();
    }
    const bool closed = !mbox_.IsOpen() || mbox_.Close();
    // Entries sent to a server leave their folder's directory empty.
    if (Entries()) RemoveUnusedDirectory(exporter_.OutputFolder, folder_path_);
    return closed;
  }

  std::string FolderFile(const std::string& folder_path) const override {
    const std::string file = destination_ ? destination_->FolderFile() : std::string();
    return file.empty() ? DocumentConverter::FolderFile(folder_path) : file;
  }

  bool Convert(DocumentKind kind, const LNDocument& document, std::uint8_t is_read,
               const OutputNamer& name_output) override {
    const NOTEID note_id = document.GetNoteID();
    const LNDatabase& database = exporter_.Database;
    const app::ConversionSettings& settings = exporter_.Settings;
    app::LogWriter& log = exporter_.Log();
    switch (kind) {
      case DocumentKind::Mail: {
        mail::MailRecord record = mail::ReadMail(database, document, settings);
        record.IsRead = is_read;
        return WriteMessage(record, note_id, mail::kMailNotWrittenLine, name_output, settings, log);
      }
      case DocumentKind::Task: {
        mail::TaskRecord record = mail::ReadTask(database, document, settings);
        record.IsRead = is_read;
        return WriteMessage(record, note_id, mail::kTaskNotWrittenLine, name_output, settings, log);
      }
      case DocumentKind::OtherForm: {
        // Written like a mail; its form's own fields go in the item dump.
        mail::MailRecord record = mail::ReadDocumentAsMail(database, document, settings);
        record.IsRead = is_read;
        return WriteMessage(record, note_id, mail::kMailNotWrittenLine, name_output, settings, log);
      }
      case DocumentKind::Calendar: {
        pim::CalendarRecord record = pim::ReadCalendarEntry(database, document, settings);
        record.IsRead = is_read;
        CountPlaceholders({&record.Organizer, &record.Required, &record.Optional});
        ReportReadError(record.ReadError, log);
        if (NothingToWrite(record)) return false;
        const OutputChoice choice = name_output(SubjectAndSender(record.Subject, record.From));
        if (Entries()) {
          std::string bytes;
          pim::WriteCalendarBytes(record, settings, log, bytes);
          return entries_->Put(exporter_.OutputFolder, note_id, pim::EntryKind::CalendarEntry,
                               bytes);
        }
        if (combined_) return combined_->AddCalendarEntry(record, settings, log);
        return pim::WriteCalendarFile(record, choice.Path, settings, log);
      }
      case DocumentKind::Contact: {
        pim::ContactRecord record = pim::ReadContact(database, document, settings);
        record.IsRead = is_read;
        if (Standard()) record.GroupNames = Groups().GroupsOf(record.Unid);
        ReportReadError(record.ReadError, log);
        if (NothingToWrite(record)) return false;
        const OutputChoice choice =
            name_output(!record.FullNameInput.empty() ? record.FullNameInput : record.FirstName);
        if (Entries()) {
          std::string bytes;
          pim::WriteContactBytes(record, settings, log, bytes);
          return entries_->Put(exporter_.OutputFolder, note_id, pim::EntryKind::Contact, bytes);
        }
        if (combined_) return combined_->AddContact(record, settings, log);
        return pim::WriteContactFile(record, choice.Path, settings, log);
      }
      case DocumentKind::Group: {
        pim::ContactRecord record = pim::ReadContact(database, document, settings);
        record.IsRead = is_read;
        ReportReadError(record.ReadError, log);
        if (NothingToWrite(record)) return false;
        const OutputChoice choice =
            name_output(!record.ListName.empty() ? record.ListName : record.ListDescription);
        // A server takes the group's card alone.
        const bool written = Entries() || pim::WriteGroupFile(record, choice.Path, log);
        if (!Standard()) return written;
        // Contact programs read groups only from cards: one beside the file.
        record.GroupMembers = Groups().MembersOf(record.Unid);
        notes::MailAddressList addresses;
        for (const pim::GroupMember& member : record.GroupMembers)
          if (member.ContactUnid.empty()) addresses.push_back(member.Address);
        CountPlaceholders({&addresses});
        if (Entries()) {
          std::string bytes;
          pim::WriteGroupCardBytes(record, pim::CardVersion(settings), bytes);
          return entries_->Put(exporter_.OutputFolder, note_id, pim::EntryKind::GroupCard, bytes);
        }
        if (combined_) return combined_->AddGroupCard(record, settings, log) && written;
        return pim::WriteGroupCardFile(record, pim::GroupCardPath(choice.Path), settings, log) &&
               written;
      }
      case DocumentKind::Unknown:
        break;
    }
    return false;
  }

 private:
  // Where calendar entries, contacts and group cards go instead of
  // files; null for files.
  pim::EntryDestination* Entries() {
    if (!entries_made_) {
      entries_made_ = true;
      entries_ = MakeEntryDestination(exporter_.Settings, exporter_.Log());
    }
    return entries_.get();
  }

  bool Standard() const { return exporter_.Settings.OutputLayout == app::OutputLayout::Standard; }

  // The standard layout writes no empty calendar entry or card for a
  // document whose reading stopped before anything was taken (its error
  // line is already written), as no empty message is written; the classic
  // layout still writes it.
  template <typename Record>
  bool NothingToWrite(const Record& record) const {
    return Standard() && !record.ReadError.empty() && pim::NothingRead(record);
  }

  // The database's groups, read when its first contact or group is written.
  const pim::GroupDirectory& Groups() {
    if (!groups_) groups_ = pim::GroupDirectory::Read(exporter_.Database, exporter_.Settings);
    return *groups_;
  }

  // Counts the people of the lists given a placeholder address that the
  // database has not shown before (the standard layout writes them).
  void CountPlaceholders(std::initializer_list<const notes::MailAddressList*> lists) {
    if (!Standard()) return;
    for (const notes::MailAddressList* list : lists)
      exporter_.App().PlaceholderAddresses += placeholders_.Add(*list);
  }

  // A document whose reading stopped early: one error line, named by the
  // "Item ID:" line just before and by its row of the problems report.
  static void ReportReadError(const std::string& read_error, app::LogWriter& log) {
    if (read_error.empty()) return;
    log.Write("ERROR:Document items cannot be read: " + app::LogSafe(read_error) + "\r\n");
    log.CountError();
  }

  // A mail or task: into the folder's MBOX file, an EML file of its own,
  // or the mail destination.
  bool WriteMessage(const mail::MessageContent& record, NOTEID note_id, std::string_view error_line,
                    const OutputNamer& name_output, const app::ConversionSettings& settings,
                    app::LogWriter& log) {
    ReportReadError(record.ReadError, log);
    CountPlaceholders({&record.FromList, &record.ToList, &record.CcList, &record.BccList});
    // A header field or body that could not be taken does not vanish
    // without a line.
    if (!record.ItemsWarning.empty()) {
      log.Write("WARNING:" + app::LogSafe(record.ItemsWarning) + "\r\n");
      log.CountWarning();
    }
    // Nothing is written as an empty message.
    if (!record.ReadError.empty() && mail::NothingRead(record)) return false;
    const OutputChoice choice = name_output(SubjectAndSender(record.Subject, record.From));
    if (mbox_pending_) {
      mbox_pending_ = false;
      mbox_.Open(folder_path_ + kMboxFileName);
    }
    const mail::MessageSink sink = destination_ ? destination_->SinkFor(record, note_id)
                                   : mbox_mode_ ? mail::MboxSink(&mbox_, record, settings)
                                                : mail::EmlFileSink(choice.Path, &eml_behind_);
    return mail::WriteMessage(record, settings, log, error_line, sink);
  }

  NsfExporter& exporter_;
  const void* database_ = nullptr;
  std::string database_path_;
  std::optional<pim::GroupDirectory> groups_;
  notes::PlaceholderTally placeholders_;
  bool mbox_mode_ = true;
  mail::MboxFile mbox_;
  // The folder's MBOX file is made with its first mail.
  bool mbox_pending_ = false;
  // Keeps large EML files from filling the page cache.
  sys::WriteBehindFiles eml_behind_;
  // Where mails go instead of the folder's files; null for files.
  std::unique_ptr<mail::MailDestination> destination_;
  std::unique_ptr<pim::EntryDestination> entries_;
  bool entries_made_ = false;
  std::string folder_path_;
  // The folder's combined calendar and card files, with --combine.
  std::optional<pim::CombinedFiles> combined_;
};

}  // namespace

std::string SubjectAndSender(const std::string& subject, const std::string& from) {
  return from.empty() ? subject : subject + "[" + from + "]";
}

std::unique_ptr<DocumentConverter> MakeRecordConverter(NsfExporter& exporter) {
  return std::make_unique<RecordConverter>(exporter);
}

}  // namespace engine
