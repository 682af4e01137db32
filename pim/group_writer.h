// The group writer: a contact group as a small UTF-16LE text file of five
// labelled lines, and in the standard layout as a group card beside it.
#pragma once

#include <string>

#include "app/conversion_settings.h"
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

// The path of a group's card: its group file's path with ".vcf" in place
// of the extension, so the card lies beside the group file.
std::string GroupCardPath(const std::string& group_file_path);

// Writes the group's card (WriteGroupCardBytes, in the settings' vCard
// version) at `path`, with the same failure line and count as the group
// file. True when the whole file was written.
bool WriteGroupCardFile(const ContactRecord& record, const std::string& path,
                        const app::ConversionSettings& settings, app::LogWriter& log);

}  // namespace pim
