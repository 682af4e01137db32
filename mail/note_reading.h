// The steps the mail and task readers share: dates as text, the four
// address headers, item texts, the body items and the attachment names.
// Each raises LNError as the LN operations beneath it do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "notes/rich_text_html.h"

namespace mail {

// A date and time as the writers expect it: "%d/%d/%d %d:%d:%d" with
// month, day, year, hour, minute, second, without padding (3/7/2009 14:5:0).
// The value is moved into the local time of this computer first, so the
// Date field a writer makes of the text names the same moment; a date
// without time keeps its day and gives 0:0:0.
std::string NotesDateText(LNDatetime value);

// The date text of a mail or task: its date sent, or its creation date when
// the date sent has a month, day or year of 0.
std::string MailDateText(const LNMailMessage& mail);

// The text of item `name` as a list joined with ";" (empty when absent or
// not text).
std::string ItemText(const LNNote& note, std::string_view name);

// The four address headers, each converted from its Internet and Notes
// names by the settings' conversion (ConvertAddressList).
struct AddressTexts {
  std::string From;
  std::string To;
  std::string Cc;
  std::string Bcc;
};

// Reads From, To, Cc and Bcc in that order. With address translation off,
// a To whose "INetSendTo" holds nothing but ".", ";" and white space takes
// its Internet names from "AltSendTo" when the document has that item.
AddressTexts ReadAddresses(const LNMailMessage& mail, const app::CLotusNotesApp& settings);

// A body read from the document.
struct BodyText {
  std::string Text;
  std::uint8_t IsHtml = 0;
  std::vector<notes::HtmlImage> Images;
};

// The "Body" item read raw: an HTML item (type 21) gives its text (UTF-16LE
// when the value's fourth byte is 0, else text in the ANSI code page), a
// rich-text item (type 1) is rendered as HTML with its pictures. Both mark
// the body as HTML, even when the text is empty; any other type, or no
// "Body" item, gives nothing.
BodyText ReadRawBody(const LNDatabase& database, const LNMailMessage& mail, NOTEID note_id,
                     const sys::CodePage& ansi);

// Every attachment name followed by ", ", in the document's order.
std::string AttachmentNameList(const LNNote& note);

// The UTF-8 form of UTF-16LE bytes, up to the first zero unit; a unit that
// is not part of a valid character becomes U+FFFD (as does an odd last byte).
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace mail
