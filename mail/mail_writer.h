// The mail writer: a MailRecord as one MIME message in the folder's MBOX
// file or in an EML file of its own.
#pragma once

#include <string>

#include "app/log_writer.h"
#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "mail/mail_record.h"
#include "mail/mbox_file.h"

namespace mail {

// The run-log line of a mail that could not be written.
inline constexpr const char* kMailNotWrittenLine = "ERROR:Mail Entry is Not Dump \r\n";

// The message bytes of `record` (see BuildMessage in mail/message_writer.h):
// the document `note_id` of the open `database` gives the attachments and,
// with SaveDocLink 1, the document links; the record's ItemDump becomes a
// text attachment. Writes the mail's lines of the run log to `log`. False,
// with kMailNotWrittenLine logged and one error counted, when the message
// cannot be made.
bool BuildMailMessage(const MailRecord& record, NOTEID note_id, const LNDatabase& database,
                      app::CLotusNotesApp& settings, app::LogWriter& log, std::string& bytes);

// Writes the message of `record`: with `mbox_mode`, appended to `mbox`
// behind its "From - " line; otherwise into a new file at `output_path` (an
// existing file is replaced). Returns whether the message reached the
// output. Every failure, the output's included (no MBOX file or not open,
// a file that cannot be created, a full disk), logs kMailNotWrittenLine and
// counts one error; nothing of the message stays in the output then.
bool WriteMail(const MailRecord& record, const std::string& output_path, NOTEID note_id, bool mbox_mode,
               MboxFile* mbox, const LNDatabase& database, app::CLotusNotesApp& settings,
               app::LogWriter& log);

}  // namespace mail
