// The calendar reader: one Notes calendar document (form "Appointment" or
// "Notice") into a CalendarRecord.
#pragma once

#include "app/conversion_settings.h"
#include "ln/ln_database.h"
#include "pim/calendar_record.h"

namespace pim {

// Reads the calendar document `note_id` of the open `database` into a new
// record; IsRead stays 0 (the folder export sets it). Start and end are
// taken only when the document's form has a date-time field "StartDate"
// or "tmpStartDate", and are moved to GMT; the alarm, created and
// last-modified times keep their own zone. Addresses go through the
// address conversion chosen by `settings.TranslateAddresses`; encrypted
// entries are decrypted when `settings.RemoveEncryption` is on. The
// document is opened once: the record also takes the attached files
// (read from the store when written) and, when
// `settings.SaveDocLink` is on, the body's document links.
//
// Never fails outwardly and writes nothing to the run log: a document that
// cannot be opened gives an empty record, and a Notes error ends the
// reading with the record as far as it was filled.
CalendarRecord ReadCalendarEntry(const LNDatabase& database, NOTEID note_id,
                                 const app::ConversionSettings& settings);
// The same for a document already fetched (open or not) from `database`.
CalendarRecord ReadCalendarEntry(const LNDatabase& database, const LNDocument& document,
                                 const app::ConversionSettings& settings);

}  // namespace pim
