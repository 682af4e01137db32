// The task reader: one Notes task document into a TaskRecord.
#pragma once

#include "app/conversion_settings.h"
#include "ln/ln.h"
#include "mail/mail_record.h"

namespace mail {

// Reads the task document `note_id` of the open database `database` like
// ReadMail, with these differences:
//  - every document that opens is read (a task needs no "Subject");
//  - first the task's dates: for each date-time field (type 46) of the
//    document's form named "StartDate", "tmpStartDate" or "DueDate", the
//    document's item of that name as text into StartDateText (a later one
//    replaces an earlier one) or DueDateText;
//  - the body is the plain text of a rich-text "Body" when it has any,
//    else a text "Body", else an HTML or rich-text "Body" as HTML (with its
//    pictures), else, for a task kept as MIME (whose message MimeMessage
//    holds, as for a mail), the message's text/plain or text/html text;
//  - IsRepeating and IsPrivate come from the calendar items;
//  - there is no item dump.
// A Notes error ends the reading; the record holds what was read before it
// (the document links are still read).
TaskRecord ReadTask(const LNDatabase& database, NOTEID note_id,
                    const app::ConversionSettings& settings);
// The same for a document already fetched (open or not) from `database`.
TaskRecord ReadTask(const LNDatabase& database, const LNDocument& document,
                    const app::ConversionSettings& settings);

}  // namespace mail
