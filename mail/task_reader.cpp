#include "mail/task_reader.h"

#include <exception>

#include "mail/note_reading.h"
#include "mail/original_mime.h"

namespace mail {
namespace {

// The task's start and due dates, as its form names them.
void ReadTaskDates(const LNDocument& document, TaskRecord& record) {
  LNForm form;
  document.GetFormNote(&form);
  if (form.Open(0) != LNNOERROR) return;
  LNFormFieldArray fields;
  form.GetFormFields(&fields, LNFIELDTYPE_DATETIME);
  for (LNINT i = 0; i < fields.GetCount(); ++i) {
    const LNFormField field = fields[i];
    if (field.GetType() != LNFIELDTYPE_DATETIME) continue;
    const std::string name = field.GetName().str();
    std::string* target = nullptr;
    if (name == "StartDate" || name == "tmpStartDate")
      target = &record.StartDateText;
    else if (name == "DueDate")
      target = &record.DueDateText;
    if (!target) continue;
    LNItem item;
    if (document.GetItem(LNString(name), &item) != LNNOERROR) continue;
    *target = LNStringTranslate(LNDatetimes(item).GetText(";"));
  }
  form.Close();
}

void ReadOpenTask(const LNDatabase& database, LNMailMessage& task, NOTEID note_id,
                  const app::ConversionSettings& settings, TaskRecord& record) {
  ReadTaskDates(task, record);
  ReadMessageFields(task, settings, record);
  ReadMessageIds(database, task, record);
  // A task kept as MIME keeps its message, as a mail does (the writer
  // carries its parts, pictures and files).
  ReadMimeMessage(task, record);

  // The body: the plain text of the rich text first; HTML when the rich
  // text gives no text, or holds pictures (they travel as cid: parts, as
  // a mail's do).
  LNRichText rich_text;
  task.GetBody(&rich_text);
  record.Body = LNStringTranslate(rich_text.GetText());
  if (record.Body.empty() && task.HasItem("Body")) record.Body = ItemText(task, "Body");
  BodyText body;
  if (task.HasItem("Body")) {
    LNItem item;
    if (task.GetItem("Body", &item) == LNNOERROR &&
        (record.Body.empty() || item.GetType() == LNITEMTYPE_RICHTEXT))
      body = ReadRawBody(database, task, note_id, settings.AnsiCodePage);
  }
  if (record.Body.empty() || !body.Images.empty()) {
    if (body.IsHtml) {
      record.BodyIsHtml = 1;
      record.Body = std::move(body.Text);
      record.BodyImages = std::move(body.Images);
    }
  }

  // Its description is then the message's text: its plain text, else its
  // HTML.
  if (record.Body.empty() && !record.MimeMessage.empty()) {
    detail::OriginalText text = detail::ReadOriginalText(record.MimeMessage);
    record.Body = std::move(text.Text);
    record.BodyIsHtml = text.IsHtml ? 1 : 0;
  }
  CheckItemsTaken(task, record);

  ReadAttachedFiles(task, record);

  LNCalendarEntry entry(task);
  if (entry.Open(0) == LNNOERROR) {
    record.IsRepeating = entry.IsRepeating() ? 1 : 0;
    record.IsPrivate = entry.GetIsPrivate() ? 1 : 0;
  }
}

}  // namespace

TaskRecord ReadTask(const LNDatabase& database, NOTEID note_id,
                    const app::ConversionSettings& settings) {
  return ReadTask(database, notes::FetchDocument(database, note_id), settings);
}

TaskRecord ReadTask(const LNDatabase& database, const LNDocument& document,
                    const app::ConversionSettings& settings) {
  TaskRecord record;
  LNMailMessage task;
  if (!OpenMailMessage(document, task)) return record;
  const NOTEID note_id = document.GetNoteID();
  try {
    ReadOpenTask(database, task, note_id, settings, record);
  } catch (const std::exception& error) {
    // A Notes error (or memory exhaustion) ends the reading; the record
    // keeps what was read before it and says why it stopped.
    record.ReadError = notes::NotesErrorText(error);
  }
  if (settings.SaveDocLink == 1) ReadLinksInto(task, settings, record);
  return record;
}

}  // namespace mail
