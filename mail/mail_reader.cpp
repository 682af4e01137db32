#include "mail/mail_reader.h"

#include <exception>

#include "mail/item_dump.h"
#include "mail/note_reading.h"

namespace mail {
namespace {

// Everything after the "Subject" probe. Raises LNError; `record` keeps
// what was read before.
void ReadOpenMail(const LNDatabase& database, LNMailMessage& mail, NOTEID note_id,
                  const app::CLotusNotesApp& settings, MailRecord& record) {
  record.Importance = static_cast<std::uint8_t>(mail.GetMailImportance());
  record.DateText = MailDateText(mail);
  if (mail.IsSigned()) record.Signed = 1;
  if (mail.IsEncrypted()) {
    record.Encrypted = 1;
    if (settings.RemoveEncryption == 1) mail.Decrypt();
  }

  AddressTexts addresses = ReadAddresses(mail, settings);
  record.From = std::move(addresses.From);
  record.To = std::move(addresses.To);
  record.Cc = std::move(addresses.Cc);
  record.Bcc = std::move(addresses.Bcc);

  if (mail.HasItem("Subject")) record.Subject = LNStringTranslate(mail.GetSubject().GetText(";"));
  record.Categories = LNStringTranslate(mail.GetCategories().GetText(";"));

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

  if (settings.SaveInternetHeader == 1) record.ItemDump = BuildItemDump(mail);
  record.AttachmentNames = AttachmentNameList(mail);
}

}  // namespace

MailRecord ReadMail(const LNDatabase& database, NOTEID note_id, const app::CLotusNotesApp& settings) {
  MailRecord record;
  ClearMailRecord(record);
  LNMailMessage mail;
  try {
    LNDocument document;
    if (database.GetDocument(note_id, &document) != LNNOERROR) return record;
    document.Open(0);
    if (!document.IsOpen()) return record;
    mail = LNMailMessage(document);
    document.Close();
    if (mail.Open(0) != LNNOERROR) return record;
    // A document without a "Subject" item gives no data at all, and so does
    // one whose items cannot be read.
    if (!mail.HasItem("Subject")) return record;
  } catch (const std::exception&) {
    return record;
  }
  try {
    ReadOpenMail(database, mail, note_id, settings, record);
  } catch (const std::exception&) {
    // A Notes error (or memory exhaustion) ends the reading; the record
    // keeps what was read before it.
  }
  return record;
}

}  // namespace mail
