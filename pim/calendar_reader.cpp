#include "pim/calendar_reader.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "ln/ln.h"
#include "notes/address_translation.h"
#include "pim/items_p.h"
#include "pim/text_p.h"

namespace pim {
namespace {

using detail::ItemText;
using detail::NotesDateText;

// The Internet text of the To header when address translation is off: an
// "INetSendTo" made only of "." placeholders, ";" and blanks stands for no
// Internet address at all, and "AltSendTo" takes its place when present.
std::string SendToInternetText(const LNMailMessage& mail, const app::CLotusNotesApp& settings) {
  std::string internet = ItemText(mail, "INetSendTo");
  if (settings.TranslateAddresses) return internet;
  std::string rest;
  for (char c : internet)
    if (c != '.' && c != ';') rest.push_back(c);
  if (rest.find_first_not_of(" \t\r\n\f\v") == std::string::npos && mail.HasItem("AltSendTo"))
    return ItemText(mail, "AltSendTo");
  return internet;
}

// The "Body" item's raw HTML value: a type word, then the text, as UTF-16
// when its second byte is 0 (the fourth byte of the raw value), otherwise
// as ANSI text; the text ends at its first zero character.
std::string HtmlItemText(const LNItem& item, const sys::CodePage& ansi) {
  size_t size = item.GetValueSize();
  if (size <= 4) return {};
  std::vector<char> buffer(size + 2, '\0');
  item.Read(buffer.data(), size);
  std::string_view text(buffer.data() + 2, size);
  if (buffer[3] == '\0') return detail::Utf16LeToUtf8(text);
  return ansi.ToUtf8(std::string_view(text.data()));
}

void FillFromForm(LNCalendarEntry& entry, CalendarRecord& record,
                  const app::CLotusNotesApp& settings) {
  LNForm form;
  entry.GetFormNote(&form);
  form.Open(0);
  LNFormFieldArray fields;
  form.GetFormFields(&fields, LNFIELDTYPE_ALL);
  for (LNINT i = 0; i < fields.GetCount(); ++i) {
    LNFormField field = fields[i];
    std::string name = detail::WidenAnsi(field.GetName(), settings.AnsiCodePage);
    if (field.GetType() == LNFIELDTYPE_DATETIME && (name == "StartDate" || name == "tmpStartDate")) {
      LNDatetimeRange range = entry.GetDatetimeRange();
      LNDatetime begin = range.GetBegin();
      LNDatetime end = range.GetEnd();
      begin.AdjustTimeZone(0);
      end.AdjustTimeZone(0);
      record.StartDateTime = NotesDateText(begin);
      record.EndDateTime = NotesDateText(end);
    }
    if ((name == "StartTimeZone" || name == "EndTimeZone") && entry.HasItem(name)) {
      LNItem item;
      entry.GetItem(name, &item);
      std::string zone = detail::WidenAnsi(LNText(item).GetText(";"), settings.AnsiCodePage);
      (name == "StartTimeZone" ? record.StartZone : record.EndZone) = zone;
    }
  }
  if (form.IsOpen()) form.Close();
}

// The first time-list item of the repeat dates, in the note's item order.
void FillRepeatDates(const LNCalendarEntry& entry, CalendarRecord& record,
                     const app::CLotusNotesApp& settings) {
  LNItemArray items;
  entry.GetItems(&items, LNITEMTYPE_TIME_LIST);
  for (LNINT i = 0; i < items.GetCount(); ++i) {
    LNItem item = items[i];
    if (item.GetType() != LNITEMTYPE_TIME_LIST) continue;
    std::string name = item.GetName().str();
    if (name != "RepeatInstanceDates" && name != "RepeatDates" && name != "CalendarDateTime")
      continue;
    LNDatetimes dates(item);
    for (LNINT d = 0; d < dates.GetDatetimeCount(); ++d)
      record.RepeatDates += detail::WidenAnsi(dates[d].GetText(), settings.AnsiCodePage) + ";";
    return;
  }
}

void ReadEntry(const LNDatabase& database, NOTEID note_id, const app::CLotusNotesApp& settings,
               CalendarRecord& record, LNCalendarEntry& entry, LNMailMessage& mail) {
  LNDocument document;
  database.GetDocument(note_id, &document);
  document.Open(0);
  if (!document.IsOpen()) return;
  entry = document;
  mail = document;
  document.Close();

  // The calendar view.
  entry.Open(0);
  if (entry.IsOpen()) FillFromForm(entry, record, settings);
  if (entry.IsRepeating()) {
    record.IsRepeating = 1;
    FillRepeatDates(entry, record, settings);
  }
  record.IsPrivate = entry.GetIsPrivate();
  record.IsSigned = entry.IsSigned();
  record.IsEncrypted = entry.IsEncrypted();
  if (record.IsEncrypted && settings.RemoveEncryption) entry.Decrypt();
  if (entry.GetIsAlarmEnabled()) {
    record.AlarmEnabled = 1;
    record.AlarmDateTime = NotesDateText(entry.GetAlarmDatetime());
    record.AlarmOffsetMinutes = entry.GetAlarmOffsetMinutes();
    record.AlarmDescription = detail::WidenAnsi(entry.GetAlarmDescription(), settings.AnsiCodePage);
  }
  record.EntryType = entry.GetEntryType();
  record.Subject = LNStringTranslate(entry.GetBriefDescription());
  LNRichText description;
  entry.GetDetailedDescription(&description);
  record.Body = LNStringTranslate(description.GetText());
  record.OptionalAttendees = LNStringTranslate(entry.GetOptionalAttendees().GetText(";"));
  record.RequiredAttendees = LNStringTranslate(entry.GetRequiredAttendees().GetText(";"));
  if (entry.IsOpen()) entry.Close();

  // The mail view.
  mail.Open(0);
  if (settings.RemoveEncryption) mail.Decrypt();
  if (record.Body.empty()) record.Body = ItemText(mail, "Body");
  LNItem body;
  if (record.Body.empty() && mail.GetItem("Body", &body) == LNNOERROR) {
    if (body.GetType() == LNITEMTYPE_HTML) {
      record.BodyIsHtml = 1;
      record.Body = HtmlItemText(body, settings.AnsiCodePage);
    } else if (body.GetType() == LNITEMTYPE_RICHTEXT) {
      record.Body = detail::RichTextHtml(database, mail, note_id);
      record.BodyIsHtml = 1;
    }
  }
  record.Importance = mail.GetMailImportance();
  record.Created = NotesDateText(mail.GetCreated());
  record.LastModified = NotesDateText(mail.GetLastModified());
  LNDatetime sent = mail.GetDateSent();
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  sent.GetDate(&month, &day, &year);
  sent.GetTime(&hour, &minute, &second);
  char sent_text[80];
  std::snprintf(sent_text, sizeof sent_text, "%d/%d/%d %d:%d:%d", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                static_cast<int>(minute), static_cast<int>(second));
  record.DateSent = sent_text;

  record.From = notes::ConvertAddressList(ItemText(mail, "INetFrom"),
                                          LNStringTranslate(mail.GetSender()), settings);
  record.SendTo = notes::ConvertAddressList(
      SendToInternetText(mail, settings),
      LNStringTranslate(mail.GetRecipients(LNRECIPIENTTYPE_TO).GetText(";")), settings);
  record.CopyTo = notes::ConvertAddressList(
      ItemText(mail, "InetCopyTo"),
      LNStringTranslate(mail.GetRecipients(LNRECIPIENTTYPE_CC).GetText(";")), settings);
  record.BlindCopyTo = notes::ConvertAddressList(
      ItemText(mail, "InetBlindCopyTo"),
      LNStringTranslate(mail.GetRecipients(LNRECIPIENTTYPE_BCC).GetText(";")), settings);

  record.Categories = LNStringTranslate(mail.GetCategories().GetText(";"));
  if (mail.HasItem("Location")) record.Location = ItemText(mail, "Location");
  record.AttachmentNames = detail::AttachmentNameList(mail);
}

}  // namespace

CalendarRecord ReadCalendarEntry(const LNDatabase& database, NOTEID note_id,
                                 const app::CLotusNotesApp& settings) {
  CalendarRecord record;
  LNCalendarEntry entry;
  LNMailMessage mail;
  try {
    ReadEntry(database, note_id, settings, record, entry, mail);
  } catch (const LNError&) {
    // A Notes error ends the reading; the record keeps what was read so
    // far, and the writer still writes the entry.
  }
  if (entry.IsOpen()) entry.Close();
  if (mail.IsOpen()) mail.Close();
  return record;
}

}  // namespace pim
