// The mail reader: one Notes mail document into a MailRecord.
#pragma once

#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "mail/mail_record.h"

namespace mail {

// Reads the mail document `note_id` of the open database `database`, with
// the settings TranslateAddresses, RemoveEncryption and SaveInternetHeader.
//
// A document that cannot be opened, and one without a "Subject" item, give
// the empty record. Otherwise the record holds the importance, the date
// sent (or the creation date), the signed and encrypted flags (an encrypted
// document is decrypted first when RemoveEncryption is 1), the four address
// headers, the subject, the categories, the body, the item dump (when
// SaveInternetHeader is 1) and the attachment names.
//
// The body: a text "Body" is plain text (BodyIsHtml 0); a rich-text "Body"
// is rendered as HTML with its pictures in BodyImages, and an HTML "Body"
// is taken as it is (both BodyIsHtml 1, even when the rendering fails and
// the text is empty).
//
// A Notes error ends the reading: the record holds what was read before
// it. Nothing is logged; IsRead stays 0 for the folder export to set.
MailRecord ReadMail(const LNDatabase& database, NOTEID note_id, const app::CLotusNotesApp& settings);

}  // namespace mail
