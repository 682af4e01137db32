// The steps the mail and task readers share: opening the document, the
// fields every message has, the body items, and what the message carries
// besides its text (attached files, document links). Each raises LNError as
// the LN operations beneath it do, unless it says otherwise.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "ln/ln.h"
#include "mail/mail_record.h"
#include "notes/note_items.h"
#include "notes/rich_text_html.h"

namespace mail {

// The folder listing reads item texts through this name.
using notes::ItemText;

// Opens a document already fetched (open or not) as a mail message: `mail`
// becomes a handle of its own on it, opened; the caller's handle is left as
// it is. False when it is null or cannot be opened; never raises.
bool OpenMailMessage(const LNDocument& document, LNMailMessage& mail);

// The date text of a mail or task: its date sent, or its creation date when
// the date sent has a month, day or year of 0; in local time.
std::string MailDateText(const LNMailMessage& mail);

// The fields a mail and a task read alike, in this order: importance, date,
// the signed and encrypted flags (an encrypted document is decrypted when
// RemoveEncryption is 1), the four address headers, the subject (when the
// document has one) and the categories.
void ReadMessageFields(LNMailMessage& mail, const app::ConversionSettings& settings,
                       MessageContent& content);

// The message's Internet message ID: the document's "$MessageID" item,
// else one made from the database's replica ID and the document's
// universal ID, so every copy of one document (in "($All)" and in a
// folder) has the same ID. Never raises; empty when neither can be had.
std::string MessageIdOf(const LNDatabase& database, const LNMailMessage& mail);

// The Message-ID the document is written with: that of the message of a
// mail kept as MIME, where it has one, else MessageIdOf. Never raises.
std::string WrittenMessageIdOf(const LNDatabase& database, const LNMailMessage& mail);

// The thread above a response: the written Message-IDs of its parent, the
// parent's parent and so on ("$REF", followed while the parent is in the
// store), the first ancestor first and the parent last. Never raises;
// empty for a document that answers none in the store.
std::vector<std::string> ThreadIdsOf(const LNDatabase& database, const LNMailMessage& mail);

// MessageId, and InReplyTo and References from the document's
// "In_Reply_To" and "References" items; where the document lacks them,
// from its thread in the store (ThreadIdsOf): the parent's ID, and every
// ID of the thread.
void ReadMessageIds(const LNDatabase& database, const LNMailMessage& mail, MessageContent& content);

// A mail that Notes kept as MIME: the message of its first MIME message
// item into MimeMessage, and the Message-ID, In-Reply-To and References of
// that message's header in place of the document's, where it has them.
// Does nothing for a document without such an item.
void ReadMimeMessage(const LNMailMessage& mail, MessageContent& content);

// Once the fields and the body are read: when the "Subject", "From" or
// "SendTo" item is not text, or the "Body" is neither text, rich text nor
// HTML and the document holds no MIME message, the reader took nothing of
// it (an item the DXL import could not decode stays raw, of its own type).
// Sets ItemsWarning to name those items and their types, so that none is
// left out of the message without a line. A body kept in Notes MIME part
// items (a DXL export without MIME as DXL, imported) alone is said so, with
// how to get it.
void CheckItemsTaken(const LNMailMessage& mail, MessageContent& content);

// A body read from the document.
struct BodyText {
  std::string Text;
  std::uint8_t IsHtml = 0;
  std::vector<notes::HtmlImage> Images;
};

// The "Body" item read raw: an HTML item (type 21) gives its text (see
// notes::HtmlItemText), a rich-text item (type 1) is rendered as HTML with
// its pictures. Both mark the body as HTML, even when the text is empty;
// any other type, or no "Body" item, gives nothing.
BodyText ReadRawBody(const LNDatabase& database, const LNMailMessage& mail, NOTEID note_id,
                     const sys::CodePage& ansi);

// The attached files (read from the store when written) and then the
// attachment names.
void ReadAttachedFiles(const LNMailMessage& mail, MessageContent& content);

// The document links of the body, read after decrypting the document when
// RemoveEncryption is 1 (a document that cannot be decrypted gives what its
// sealed body shows: nothing). Never raises.
// Reads the document links into `content` (SaveDocLink); a link list that
// cannot be read sets the content's ReadError when nothing else did, and
// never stops the document from being written.
void ReadLinksInto(LNMailMessage& mail, const app::ConversionSettings& settings,
                   MessageContent& content);

notes::DocumentLinks ReadMessageLinks(LNMailMessage& mail, const app::ConversionSettings& settings);

}  // namespace mail
