// Item reading that the mail, task, calendar and contact readers share:
// item texts, date texts, the attachment name list, the raw HTML body and
// the four address headers. Each raises LNError as the LN operations
// beneath it do.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/conversion_settings.h"
#include "ln/ln.h"
#include "notes/address_translation.h"

namespace notes {

// The text of item `name` as a list joined with ";" (empty when absent or
// not text).
// The text of a Notes error (its status's message), or what() of any
// other failure.
std::string NotesErrorText(const std::exception& error);

// The document `note_id` of `database`, bound and not opened: a null
// document when there is none or it cannot be fetched, and then
// `error` (optional) gets the failure's text when it raised. Never raises.
// For the readers' callers that hold a note ID rather than the document.
LNDocument FetchDocument(const LNDatabase& database, NOTEID note_id, std::string* error = nullptr);

// What `read` (a reader of a fetched document) gives for the document
// `note_id`; when fetching it raised, a `Record` whose ReadError says why.
template <class Record, class Read>
Record ReadFetched(const LNDatabase& database, NOTEID note_id, Read read) {
  std::string error;
  const LNDocument document = FetchDocument(database, note_id, &error);
  if (error.empty()) return read(document);
  Record record;
  record.ReadError = std::move(error);
  return record;
}

std::string ItemText(const LNNote& note, std::string_view name);

// Every attachment name followed by ", ", in the document's order.
std::string AttachmentNameList(const LNNote& note);

// A date and time as the writers expect it: "%d/%d/%d %d:%d:%d" with
// month, day, year, hour, minute, second, without padding (3/7/2009 14:5:0),
// in the value's own zone; hundredths are dropped.
std::string NotesDateText(const LNDatetime& value);

// NotesDateText of the value moved into the local time of this computer
// first, so a Date field made of the text names the same moment; a date
// without time keeps its day and gives 0:0:0.
std::string LocalNotesDateText(LNDatetime value);

// The text of an HTML item (type 21) from its raw value: UTF-16LE when the
// value's fourth byte is 0, otherwise text in the ANSI code page; either
// ends at its first zero character. A value of 4 bytes or less gives "".
std::string HtmlItemText(const LNItem& item, const sys::CodePage& ansi);

// The four address headers, each converted from its Internet and Notes
// names by the settings' conversion (ConvertAddressList), and the same
// headers as lists of entries that keep each name with its address
// (ConvertAddressEntries).
struct AddressTexts {
  std::string From;
  std::string To;
  std::string Cc;
  std::string Bcc;
  MailAddressList FromList;
  MailAddressList ToList;
  MailAddressList CcList;
  MailAddressList BccList;
};

// Reads From, To, Cc and Bcc in that order. With address translation off,
// a To whose "INetSendTo" holds nothing but ".", ";" and white space takes
// its Internet names from "AltSendTo" when the document has that item.
AddressTexts ReadAddresses(const LNMailMessage& mail, const app::ConversionSettings& settings);

}  // namespace notes
