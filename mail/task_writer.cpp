/*
 * Turns a TaskRecord into the MessageContent that the shared message writer takes, then hands it
 * to BuildMessageBytes or WriteMessage together with the task's own error line. The task's dates
 * and flags are not copied, so they never reach the message.
 */
#include "mail/task_writer.h"

#include <exception>

#include "mail/message_writer.h"

namespace mail {
namespace {

// BodyImages points into `record`, so the content is good only for the call it is built for. Only
// a BodyIsHtml of exactly 1 counts as HTML, and any attachment name marks the message as having
// attachments.
MessageContent ContentOf(const TaskRecord& record) {
  MessageContent content;
  content.To = record.To;
  content.From = record.From;
  content.Cc = record.Cc;
  content.Bcc = record.Bcc;
  content.Subject = record.Subject;
  content.DateText = record.DateText;
  content.BodyIsHtml = record.BodyIsHtml == 1;
  content.Body = record.Body;
  content.BodyImages = &record.BodyImages;
  content.HasAttachments = !record.AttachmentNames.empty();
  return content;
}

}  // namespace

bool BuildTaskMessage(const TaskRecord& record, NOTEID note_id, const LNDatabase& database,
                      app::CLotusNotesApp& settings, app::LogWriter& log, std::string& bytes) {
  return BuildMessageBytes(ContentOf(record), note_id, database, settings, log, kTaskNotWrittenLine, bytes);
}

bool WriteTask(const TaskRecord& record, const std::string& output_path, NOTEID note_id, bool mbox_mode,
               MboxFile* mbox, const LNDatabase& database, app::CLotusNotesApp& settings,
               app::LogWriter& log) {
  return WriteMessage(ContentOf(record), output_path, note_id, mbox_mode, mbox, database, settings, log,
                      kTaskNotWrittenLine);
}

}  // namespace mail
