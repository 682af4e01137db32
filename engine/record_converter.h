// The system's readers and writers behind the folder export's converter
// seam: mail and tasks into MBOX or .eml files, calendar entries into
// iCalendar files, contacts into vCards and groups into text files.
#pragma once

#include <memory>

#include "engine/document_kinds.h"

namespace engine {

class NsfExporter;

// A converter that reads from the exporter's open database, with the
// exporter's settings and run log, and holds one current record of each
// kind.
std::unique_ptr<DocumentConverter> MakeRecordConverter(NsfExporter& exporter);

// The output name of a mail, task or calendar entry: the subject, with the
// sender in brackets when there is one ("Hello[Ann Lee]").
std::string SubjectAndSender(const std::string& subject, const std::string& from);

}  // namespace engine
