// The vCard writer of the standard layout: a ContactRecord as one vCard 3.0
// (RFC 2426) in UTF-8, the version Apple, Google, Outlook and Nextcloud
// import.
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

// Appends the standard vCard bytes of `record` to `sink`, with the same
// run-log lines as the classic layout: VERSION 3.0, UID (the universal
// ID), N and FN, NICKNAME, ORG, TITLE, EMAIL;TYPE=INTERNET (the first one
// preferred), TEL;TYPE=..., ADR;TYPE=... for each address that is not
// empty, URL, BDAY, NOTE, CATEGORIES, the other fields as X- properties,
// and each "ContactPhoto" attachment as PHOTO;ENCODING=b; text escaped and
// lines folded.
void WriteStandardContactBytes(const ContactRecord& record, app::LogWriter& log, std::string& sink);

}  // namespace pim
