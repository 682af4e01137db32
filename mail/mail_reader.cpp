#include "mail/mail_reader.h"

#include <exception>

#include "mail/item_dump.h"
#include "mail/note_reading.h"

namespace mail {
namespace {

// Every field of an open mail. Raises LNError; `record` keeps
// what was read before.
void ReadOpenMail(const LNDatabase& database, LNMailMessage& mail, NOTEID note_id,
                  const app::ConversionSettings& settings, bool item_dump, MailRecord& record) {
  ReadMessageFields(mail, settings, record);
  ReadMessageIds(database, mail, record);
  // A mail kept as MIME keeps its message: the writer carries its parts.
  ReadMimeMessage(mail, record);

  // The body. A rich-text "Body" is not taken as plain text: it goes to
  // the HTML rendering below, so styles, tables, links and pictures stay.
  // A text "Body" is the plain-text body.
  if (mail.HasItem("Body")) record.Body = ItemText(mail, "Body");
  if (record.Body.empty()) {
    BodyText body = ReadRawBody(database, mail, note_id, settings.AnsiCodePage);
    if (body.IsHtml) {
      record.BodyIsHtml = 1;
      record.Body = std::move(body.Text);
      record.BodyImages = std::move(body.Images);
    }
  }
  CheckItemsTaken(mail, record);

  if (item_dump) record.ItemDump = BuildItemDump(mail);
  ReadAttachedFiles(mail, record);
}

MailRecord ReadMailDocument(const LNDatabase& database, const LNDocument& document,
                            const app::ConversionSettings& settings, bool item_dump) {
  MailRecord record;
  LNMailMessage mail;
  if (!OpenMailMessage(document, mail)) return record;
  const NOTEID note_id = document.GetNoteID();
  try {
    // A mail without a "Subject" item is read like any other, with an
    // empty subject, so its sender, recipients, date and body are kept.
    ReadOpenMail(database, mail, note_id, settings, item_dump, record);
  } catch (const std::exception& error) {
    // A Notes error (or memory exhaustion) ends the reading; the record
    // keeps what was read before it and says why it stopped.
    record.ReadError = notes::NotesErrorText(error);
  }
  if (settings.SaveDocLink == 1) ReadLinksInto(mail, settings, record);
  return record;
}

}  // namespace

MailRecord ReadMail(const LNDatabase& database, const LNDocument& document,
                    const app::ConversionSettings& settings) {
  return ReadMailDocument(database, document, settings, settings.SaveInternetHeader == 1);
}

MailRecord ReadMail(const LNDatabase& database, NOTEID note_id,
                    const app::ConversionSettings& settings) {
  return ReadMail(database, notes::FetchDocument(database, note_id), settings);
}

MailRecord ReadDocumentAsMail(const LNDatabase& database, const LNDocument& document,
                              const app::ConversionSettings& settings) {
  return ReadMailDocument(database, document, settings, true);
}

MailRecord ReadDocumentAsMail(const LNDatabase& database, NOTEID note_id,
                              const app::ConversionSettings& settings) {
  return ReadDocumentAsMail(database, notes::FetchDocument(database, note_id), settings);
}

}  // namespace mail
