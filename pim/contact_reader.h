// The contact reader: one Notes person (form "Person") or contact group
// (form "Group") into a ContactRecord, driven by the document's form.
#pragma once

#include "app/conversion_settings.h"
#include "ln/ln_database.h"
#include "pim/contact_record.h"

namespace pim {

// Reads the person or group document `note_id` of the open `database`
// into a new record; IsRead stays 0 (the folder export sets it).
//
// The reader walks the fields of the form the document was made with and
// takes each field's text from the item of the same name; then the fields
// whose names the record knows are assigned, later form fields winning
// over earlier ones that feed the same record field ("email_1" and
// "MailAddress"). A record field whose form field is missing stays empty,
// even when the document has an item of that name. Date fields give their
// date text only for "Birthday" and "Anniversary". The attached files are
// taken too (read from the store when written).
//
// Never fails outwardly and writes nothing to the run log: a document that
// cannot be opened gives an empty record, and a Notes error ends the
// collection, keeping the fields collected so far.
ContactRecord ReadContact(const LNDatabase& database, NOTEID note_id,
                          const app::ConversionSettings& settings);
// The same for a document already fetched (open or not) from `database`.
ContactRecord ReadContact(const LNDatabase& database, const LNDocument& document,
                          const app::ConversionSettings& settings);

}  // namespace pim
