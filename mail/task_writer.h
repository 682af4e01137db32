// The task writer: a TaskRecord written like a mail.
#pragma once

#include <string>

#include "app/log_writer.h"
#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "mail/mail_record.h"
#include "mail/mbox_file.h"

namespace mail {

// The run-log line of a task that could not be written.
inline constexpr const char* kTaskNotWrittenLine = "ERROR:Task Entry is Not Dump \r\n";

// The message bytes of `record`, as BuildMailMessage makes them (a task has
// no item dump; its dates and flags are not written). False, with
// kTaskNotWrittenLine logged and one error counted, when the message cannot
// be made.
bool BuildTaskMessage(const TaskRecord& record, NOTEID note_id, const LNDatabase& database,
                      app::CLotusNotesApp& settings, app::LogWriter& log, std::string& bytes);

// WriteMail for a task: the same outputs and failures, with
// kTaskNotWrittenLine as the error line. A task without a subject is
// written too.
bool WriteTask(const TaskRecord& record, const std::string& output_path, NOTEID note_id, bool mbox_mode,
               MboxFile* mbox, const LNDatabase& database, app::CLotusNotesApp& settings,
               app::LogWriter& log);

}  // namespace mail
