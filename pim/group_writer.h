// The group writer: a contact group as a small UTF-16LE text file of five
// labelled lines.
#pragma once

#include <string>

#include "app/log_writer.h"
#include "pim/contact_record.h"

namespace pim {

// Appends the group file's bytes to `sink`: the byte-order mark FF FE,
// then "Group Name:", "Group Description:", "Group Owner:",
// "Group Members:" and "Comments:", each directly followed by ListName,
// ListDescription, ListOwner, Members and Comment and by CR LF, all in
// UTF-16LE. Member names are written as the document holds them.
void WriteGroupBytes(const ContactRecord& record, std::string& sink);

// Writes the group file at `path` (created, or emptied when it exists).
// True when the whole file was written. When the file cannot be created
// or its bytes do not all reach the disk, logs
// "ERROR:Invalid Path. Group Entry cannot be dump. ", counts one error,
// leaves no file behind and returns false. Nothing else is logged.
bool WriteGroupFile(const ContactRecord& record, const std::string& path, app::LogWriter& log);

}  // namespace pim
