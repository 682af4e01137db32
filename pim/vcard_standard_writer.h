// The vCard writer of the standard layout: a ContactRecord as one vCard 3.0
// (RFC 2426) in UTF-8, the version Apple, Google, Outlook and Nextcloud
// import, or on request as a vCard 4.0 (RFC 6350); and a contact group as
// a group card of either version.
#pragma once

#include <string>
#include <string_view>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "pim/contact_record.h"

namespace pim {

// A date text "MM/DD/YYYY" as a vCard date "YYYY-MM-DD"; empty when it is
// no date.
std::string VcardIsoDate(std::string_view date_text);

// The picture type of PHOTO for the bytes: "JPEG", "PNG", "GIF" or "BMP"
// by their signature, "JPEG" when none matches.
std::string_view PhotoType(std::string_view bytes);

// The vCard version the settings ask for: 4 when VcardVersion is 4, else 3.
int CardVersion(const app::ConversionSettings& settings);

// Appends the standard vCard bytes of `record` to `sink`, with the same
// run-log lines as the classic layout: VERSION, UID (the universal ID; in
// vCard 4.0 as a "urn:uuid:" URI), N and FN, NICKNAME, ORG, TITLE, EMAIL
// (the first one preferred), TEL;TYPE=..., ADR;TYPE=... for each address
// that is not empty, URL, BDAY, NOTE, CATEGORIES (the record's categories,
// then the names of the groups that list it, GroupNames), the other fields
// as X- properties, and each "ContactPhoto" attachment as PHOTO (vCard
// 3.0: ENCODING=b; 4.0: a data: URI); text escaped and lines folded.
// vCard 4.0 writes its own forms: EMAIL;PREF=1, lower-case TEL and ADR
// types with PREF=1, dates in the basic format, ANNIVERSARY.
void WriteStandardContactBytes(const ContactRecord& record, int version, app::LogWriter& log,
                               std::string& sink);

// Appends the card of a contact group: vCard 3.0 with
// X-ADDRESSBOOKSERVER-KIND:group and one X-ADDRESSBOOKSERVER-MEMBER per
// member (the form Apple Contacts, iCloud and CardDAV servers read), or
// vCard 4.0 with KIND:group and MEMBER. A member that is a contact of the
// database is named by its card's UID ("urn:uuid:"), any other by
// "mailto:" and its address. FN (and N) is the group's name (ListName,
// else ListDescription), NOTE its description and comment. Logs nothing.
void WriteGroupCardBytes(const ContactRecord& record, int version, std::string& sink);

}  // namespace pim
