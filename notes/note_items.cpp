/*
 * Reads note items into UTF-8 texts for the mail, task, calendar and contact readers: item lists
 * joined with ";", attachment names, unpadded date texts, raw HTML bodies and the four address
 * headers. The readers work on a note the caller already holds. FetchDocument and NotesErrorText
 * turn a failed fetch into a null document plus a message text. ReadAddresses pairs each header's
 * Internet item with the Notes recipient list and converts the pair twice. LocalNotesDateText
 * depends on LocalOffsetAt, which asks the C library for the local offset at the value's UTC
 * moment.
 */
#include "notes/note_items.h"

#include <ctime>
#include <iterator>

#include "notes/address_translation.h"
#include "sys/civil_time.h"
#include "sys/digits.h"
#include "sys/utf16.h"

namespace notes {
namespace {

// The offset east of UTC, in minutes, that this computer's local time has
// at the moment `value` names.
bool LocalOffsetAt(const LNDatetime& value, LNINT* minutes) {
  // Converting to zone 0 first gives the UTC wall clock, which UtcMoment turns into a time_t. If
  // the conversion fails there is no offset, and the caller keeps the value's own zone.
  LNDatetime utc = value;
  if (utc.AdjustTimeZone(0) != LNNOERROR) return false;
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  utc.GetDate(&month, &day, &year);
  utc.GetTime(&hour, &minute, &second);
  const auto time = sys::CivilTime::FromParts(year, month, day, hour, minute, second);
  if (!time) return false;
  const std::time_t moment = sys::UtcMoment(time->Fields());
  std::tm local{};
  // localtime_r applies the daylight-saving rule in force at that moment, so a summer date gets
  // the summer offset. tm_gmtoff is in seconds east of UTC, so 3600 becomes 60 minutes.
  if (!localtime_r(&moment, &local)) return false;
  *minutes = static_cast<LNINT>(local.tm_gmtoff / 60);
  return true;
}

// An empty text also passes, so an empty INetSendTo counts as holding no addresses.
bool OnlyDotsSemicolonsAndSpace(std::string_view text) {
  for (char c : text)
    if (c != '.' && c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' &&
        c != '\f')
      return false;
  return true;
}

}  // namespace

std::string NotesErrorText(const std::exception& error) {
  if (const auto* notes_error = dynamic_cast<const LNError*>(&error)) {
    char buffer[LNERROR_MESSAGE_LENGTH];
    LNGetErrorMessageText(notes_error->GetStatus(), buffer, sizeof buffer);
    return buffer;
  }
  return error.what();
}

LNDocument FetchDocument(const LNDatabase& database, NOTEID note_id, std::string* error) {
  LNDocument document;
  try {
    database.GetDocument(note_id, &document);
  } catch (const std::exception& failure) {
    if (error) *error = NotesErrorText(failure);
    // A failed fetch returns a null document. The error text is stored only when the caller passed
    // a place for it.
    document.Bind(nullptr);
  }
  return document;
}

std::string ItemText(const LNNote& note, std::string_view name) {
  LNItem item;
  // An absent item gives an empty text rather than an error.
  if (note.GetItem(LNString(name), &item) != LNNOERROR) return {};
  return LNStringTranslate(LNText(item).GetText(";"));
}

std::string AttachmentNameList(const LNNote& note) {
  std::string names;
  if (!note.HasAttachments()) return names;
  LNAttachmentArray attachments;
  note.GetAttachments(&attachments);
  // The separator follows every name, the last one included: two attachments give "a.txt, b.pdf, "
  // and none give "".
  for (LNINT i = 0; i < attachments.GetCount(); ++i) {
    names += LNStringTranslate(attachments[i].GetAttachmentName());
    names += ", ";
  }
  return names;
}

std::string NotesDateText(const LNDatetime& value) {
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  value.GetDate(&month, &day, &year);
  value.GetTime(&hour, &minute, &second);
  std::string text;
  text.reserve(20);
  const LNINT parts[] = {month, day, year, hour, minute, second};
  for (size_t i = 0; i < std::size(parts); ++i) {
    // Index 3 (hour) is preceded by a blank, indexes 1 and 2 by "/", and 4 and 5 by ":", so
    // 3/7/2009 14:05:00 gives "3/7/2009 14:5:0".
    if (i > 0) text += i == 3 ? ' ' : i < 3 ? '/' : ':';
    sys::AppendSignedDecimal(text, parts[i]);
  }
  return text;
}

std::string LocalNotesDateText(LNDatetime value) {
  LNINT offset = 0;
  // A date without a time is never shifted, so the offset cannot move it onto another day.
  if (value.HasTime() && LocalOffsetAt(value, &offset)) value.AdjustTimeZone(offset);
  return NotesDateText(value);
}

std::string HtmlItemText(const LNItem& item, const sys::CodePage& ansi) {
  const size_t size = item.GetValueSize();
  // The value with two zero bytes after it, so a text without its own
  // terminator still ends.
  std::string value(size + 2, '\0');
  // Without at least 5 bytes there is no text after the two skipped leading bytes.
  const size_t read = item.Read(value.data(), size);
  if (read <= 4) return {};
  // The view starts after the first two bytes and includes the two added zero bytes, so find('\0')
  // always stops inside it.
  const std::string_view text(value.data() + 2, read);  // the text and the two zero bytes
  // Byte 3 is the high byte of the first UTF-16LE unit, which is zero for ASCII text: "H" is
  // stored as 48 00.
  if (value[3] == '\0') return sys::Utf16LeToUtf8(text);
  return ansi.ToUtf8(text.substr(0, text.find('\0')));
}

AddressTexts ReadAddresses(const LNMailMessage& mail, const app::ConversionSettings& settings) {
  AddressTexts texts;
  const auto convert = [&settings](const std::string& internet, const std::string& notes_names) {
    return ConvertAddressList(internet, notes_names, settings);
  };
  const auto recipients = [&mail](LNRECIPIENTTYPE type) {
    return LNStringTranslate(mail.GetRecipients(type).GetText(";"));
  };

  const auto entries = [&settings](const std::string& internet, const std::string& notes_names) {
    return ConvertAddressEntries(internet, notes_names, settings);
  };

  const std::string internet_from = ItemText(mail, "INetFrom");
  const std::string sender = LNStringTranslate(mail.GetSender());
  // Each header is converted twice from the same inputs: once as one text, and once as entries
  // that keep each name with its address.
  texts.From = convert(internet_from, sender);
  texts.FromList = entries(internet_from, sender);

  std::string internet_to = ItemText(mail, "INetSendTo");
  // For example, an INetSendTo of "." makes To take its Internet names from AltSendTo. This
  // happens only when TranslateAddresses is not 1.
  if (settings.TranslateAddresses != 1 && OnlyDotsSemicolonsAndSpace(internet_to) &&
      mail.HasItem("AltSendTo"))
    internet_to = ItemText(mail, "AltSendTo");
  const std::string to = recipients(LNRECIPIENTTYPE_TO);
  texts.To = convert(internet_to, to);
  texts.ToList = entries(internet_to, to);
  const std::string internet_cc = ItemText(mail, "InetCopyTo");
  const std::string cc = recipients(LNRECIPIENTTYPE_CC);
  texts.Cc = convert(internet_cc, cc);
  texts.CcList = entries(internet_cc, cc);
  const std::string internet_bcc = ItemText(mail, "InetBlindCopyTo");
  const std::string bcc = recipients(LNRECIPIENTTYPE_BCC);
  texts.Bcc = convert(internet_bcc, bcc);
  texts.BccList = entries(internet_bcc, bcc);
  return texts;
}

}  // namespace notes
