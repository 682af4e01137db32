// The mail reader: one Notes mail document into a MailRecord.
#pragma once

#include "app/conversion_settings.h"
#include "ln/ln.h"
#include "mail/mail_record.h"

namespace mail {

// Reads the mail document `note_id` of the open database `database`, with
// the settings TranslateAddresses, RemoveEncryption, SaveInternetHeader
// and SaveDocLink; the document is opened once, for everything its
// message needs.
//
// A document that cannot be opened gives the empty record. Otherwise the
// record holds the importance, the date sent (or the creation date), the
// signed and encrypted flags (an encrypted document is decrypted first when
// RemoveEncryption is 1), the four address headers, the subject (empty
// without a "Subject" item), the message IDs, the categories, the body,
// the item dump (when SaveInternetHeader is 1), the
// attached files and their names, and with SaveDocLink 1 the body's
// document links.
//
// The body: a text "Body" is plain text (BodyIsHtml 0); a rich-text "Body"
// is rendered as HTML with its pictures in BodyImages, and an HTML "Body"
// is taken as it is (both BodyIsHtml 1, even when the rendering fails and
// the text is empty).
//
// A Notes error ends the reading of the fields: the record holds what was
// read before it (the document links are still read). Nothing is logged;
// IsRead stays 0 for the folder export to set.
MailRecord ReadMail(const LNDatabase& database, NOTEID note_id,
                    const app::ConversionSettings& settings);

// A document of a form that is no mail (a phone message, a delivery
// report, a discussion topic ...) read as ReadMail reads a mail, but always
// with the item dump, whatever SaveInternetHeader says: the form's own
// fields (a caller, a failure reason) travel with the message.
MailRecord ReadDocumentAsMail(const LNDatabase& database, NOTEID note_id,
                              const app::ConversionSettings& settings);

// The two readings above for a document already fetched (open or not) from
// `database`: the folder export hands over the document it opened, so a
// note is opened once on its way to the output.
MailRecord ReadMail(const LNDatabase& database, const LNDocument& document,
                    const app::ConversionSettings& settings);
MailRecord ReadDocumentAsMail(const LNDatabase& database, const LNDocument& document,
                              const app::ConversionSettings& settings);

}  // namespace mail
