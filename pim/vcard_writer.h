// The vCard writer: a ContactRecord as one VCF file holding one vCard,
// with the contact's picture (attachments named "ContactPhoto") embedded
// base64-encoded.
//
// In the classic layout the file is 8-bit text with CR LF line ends, no
// byte-order mark, no VERSION line, no line folding and no escaping. The properties marked
// "CHARSET=utf-8" carry UTF-8; TEL, BDAY and X-MS-ANNIVERSARY carry the
// ANSI code page. The three ADR lines and NOTE are quoted-printable in one
// respect only: a line feed becomes "=0D=0A=" and a line feed (a soft line
// break), so the value goes on at the start of the next line. In every
// other property a line feed is written as the two characters "\n".
#pragma once

#include <string>
#include <string_view>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "pim/contact_record.h"

namespace pim {

// The compact date of BDAY and X-MS-ANNIVERSARY: the text from its last
// "/" to the end, then the text before that, with every "/" removed.
// "03/15/1980" gives "19800315", "3/5/1980" gives "198035" (no padding is
// added); a text without "/" gives "".
std::string VcardDate(std::string_view date_text);

// The quoted-printable form of ADR and NOTE values: every line feed is
// replaced by "=0D=0A=" followed by a line feed; nothing else changes.
std::string VcardQuotedPrintable(std::string_view text);

// Appends the VCF bytes of `record` to `sink` in the settings' layout (the
// standard one: WriteStandardContactBytes), with its run-log lines
// ("Item Name:", and "Attachments:" when the record names attachments) on
// `log`. Every attached file of the record named "ContactPhoto" is
// fetched and becomes one PHOTO property. A picture whose bytes cannot be
// had gets "ERROR: ContactPhoto is not dump." and counts one error.
void WriteContactBytes(const ContactRecord& record, const app::ConversionSettings& settings,
                       app::LogWriter& log, std::string& sink);

// Writes the VCF file at `path` (created, or emptied when it exists). True
// when the whole file was written. When the file cannot be created or its
// bytes do not all reach the disk, logs
// "ERROR:Invalid Path. Contact Entry cannot be dump. ", counts one error,
// leaves no file behind and returns false.
bool WriteContactFile(const ContactRecord& record, const std::string& path,
                      const app::ConversionSettings& settings, app::LogWriter& log);

}  // namespace pim
