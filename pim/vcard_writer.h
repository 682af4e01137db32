// The vCard writer: a ContactRecord as one VCF file holding one vCard,
// with the contact's picture (attachments named "ContactPhoto") embedded
// base64-encoded, and a contact group as a group card. One writer writes
// both layouts, each a set of format options.
//
// The standard layout writes a vCard 3.0 (RFC 2426) in UTF-8, the version
// Apple, Google, Outlook and Nextcloud import, or on request a vCard 4.0
// (RFC 6350): VERSION, UID (the universal ID; in vCard 4.0 as a
// "urn:uuid:" URI), N and FN, ORG, EMAIL (the first one preferred),
// TEL;TYPE=..., ADR;TYPE=... for each address that is not empty, NICKNAME,
// TITLE, URL, the other fields as X- properties, BDAY, NOTE, CATEGORIES
// (the record's categories, then the names of the groups that list it,
// GroupNames), and each "ContactPhoto" attachment as PHOTO (vCard 3.0:
// ENCODING=b; 4.0: a data: URI); text escaped and lines folded. vCard 4.0
// writes its own forms: EMAIL;PREF=1, lower-case TEL and ADR types with
// PREF=1, dates in the basic format, ANNIVERSARY.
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

// A date text "MM/DD/YYYY" as a vCard date "YYYY-MM-DD"; empty when it is
// no date.
std::string VcardIsoDate(std::string_view date_text);

// The quoted-printable form of ADR and NOTE values: every line feed is
// replaced by "=0D=0A=" followed by a line feed; nothing else changes.
std::string VcardQuotedPrintable(std::string_view text);

// The picture type of PHOTO for the bytes: "JPEG", "PNG", "GIF" or "BMP"
// by their signature, "JPEG" when none matches.
std::string_view PhotoType(std::string_view bytes);

// The vCard version the settings ask for: 4 when VcardVersion is 4, else 3.
int CardVersion(const app::ConversionSettings& settings);

// Appends the VCF bytes of `record` to `sink` in the settings' layout,
// with its run-log lines ("Item Name:", and "Attachments:" when the
// record names attachments) on `log`. Every attached file of the record
// named "ContactPhoto" is fetched and becomes one PHOTO property. A
// picture whose bytes cannot be had gets "ERROR: ContactPhoto is not
// dump." and counts one error.
void WriteContactBytes(const ContactRecord& record, const app::ConversionSettings& settings,
                       app::LogWriter& log, std::string& sink);

// Appends the card of a contact group: vCard 3.0 with
// X-ADDRESSBOOKSERVER-KIND:group and one X-ADDRESSBOOKSERVER-MEMBER per
// member (the form Apple Contacts, iCloud and CardDAV servers read), or
// vCard 4.0 with KIND:group and MEMBER. A member that is a contact of the
// database is named by its card's UID ("urn:uuid:"), any other by
// "mailto:" and its address. FN (and N) is the group's name (ListName,
// else ListDescription), NOTE its description and comment. Logs nothing.
void WriteGroupCardBytes(const ContactRecord& record, int version, std::string& sink);

// Writes the VCF file at `path` (created, or emptied when it exists). True
// when the whole file was written. When the file cannot be created or its
// bytes do not all reach the disk, logs
// "ERROR:Invalid Path. Contact Entry cannot be dump. ", counts one error,
// leaves no file behind and returns false.
bool WriteContactFile(const ContactRecord& record, const std::string& path,
                      const app::ConversionSettings& settings, app::LogWriter& log);

}  // namespace pim
