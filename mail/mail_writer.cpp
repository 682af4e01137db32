/*
 * Adapts a MailRecord to the writer's content type and passes it, with the mail's not-written log
 * line, to the shared builder or writer; both entry points go through ContentOf.
 */
#include "mail/mail_writer.h"

#include <exception>

#include "mail/message_writer.h"

namespace mail {
namespace {

MessageContent ContentOf(const MailRecord& record) {
  MessageContent content;
  content.To = record.To;
  content.From = record.From;
  content.Cc = record.Cc;
  content.Bcc = record.Bcc;
  content.Subject = record.Subject;
  content.DateText = record.DateText;
  content.BodyIsHtml = record.BodyIsHtml == 1;
  content.Body = record.Body;
  // Only a pointer to the record's pictures is stored, so the content must not outlive the record.
  content.BodyImages = &record.BodyImages;
  content.HasAttachments = !record.AttachmentNames.empty();
  content.ItemDump = record.ItemDump;
  return content;
}

}  // namespace

bool BuildMailMessage(const MailRecord& record, NOTEID note_id, const LNDatabase& database,
                      app::CLotusNotesApp& settings, app::LogWriter& log, std::string& bytes) {
  // The temporary content lives until the call returns, keeping that pointer valid.
  return BuildMessageBytes(ContentOf(record), note_id, database, settings, log, kMailNotWrittenLine, bytes);
}

bool WriteMail(const MailRecord& record, const std::string& output_path, NOTEID note_id, bool mbox_mode,
               MboxFile* mbox, const LNDatabase& database, app::CLotusNotesApp& settings,
               app::LogWriter& log) {
  return WriteMessage(ContentOf(record), output_path, note_id, mbox_mode, mbox, database, settings, log,
                      kMailNotWrittenLine);
}

}  // namespace mail
