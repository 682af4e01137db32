/*
 * Reads one calendar document into a CalendarRecord through two views of the same opened note. The
 * calendar view gives the range, repeat dates, alarm, descriptions and attendees; the mail view
 * then gives the body fallback, dates, identifiers, addresses, categories and attachments.
 * ReadEntry may throw a Notes error part-way; the public overload catches it, keeps the partial
 * record, reads links when asked, and closes both views.
 */
#include "pim/calendar_reader.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "ln/ln.h"
#include "notes/attachment.h"
#include "notes/document_link.h"
#include "notes/note_items.h"
#include "pim/items_p.h"
#include "pim/text_p.h"

namespace pim {
namespace {

using notes::ItemText;
using notes::NotesDateText;

// The value is a copy, so moving it to GMT (zone 0) leaves the caller's date-time unchanged.
std::string UtcDateText(LNDatetime value) {
  value.AdjustTimeZone(0);
  return NotesDateText(value);
}

// Walks the fields of the entry's form, not the entry's items. Start and end are filled only when
// the form declares a matching date-time field, and a zone only when the entry also holds that
// item.
void FillFromForm(LNCalendarEntry& entry, CalendarRecord& record,
                  const app::ConversionSettings& settings) {
  LNForm form;
  entry.GetFormNote(&form);
  form.Open(0);
  LNFormFieldArray fields;
  form.GetFormFields(&fields, LNFIELDTYPE_ALL);
  for (LNINT i = 0; i < fields.GetCount(); ++i) {
    LNFormField field = fields[i];
    std::string name = detail::WidenAnsi(field.GetName(), settings.AnsiCodePage);
    if (field.GetType() == LNFIELDTYPE_DATETIME &&
        (name == "StartDate" || name == "tmpStartDate")) {
      // The range is written twice: first in its own zone, then after moving both ends to GMT.
      LNDatetimeRange range = entry.GetDatetimeRange();
      LNDatetime begin = range.GetBegin();
      LNDatetime end = range.GetEnd();
      record.StartLocal = NotesDateText(begin);
      record.EndLocal = NotesDateText(end);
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
                     const app::ConversionSettings& settings) {
  LNItemArray items;
  // Even after the type filter, the loop checks the type and then the name. Only the first item
  // named RepeatInstanceDates, RepeatDates or CalendarDateTime is read.
  entry.GetItems(&items, LNITEMTYPE_TIME_LIST);
  for (LNINT i = 0; i < items.GetCount(); ++i) {
    LNItem item = items[i];
    if (item.GetType() != LNITEMTYPE_TIME_LIST) continue;
    std::string name = item.GetName().str();
    if (name != "RepeatInstanceDates" && name != "RepeatDates" && name != "CalendarDateTime")
      continue;
    LNDatetimes dates(item);
    for (LNINT d = 0; d < dates.GetDatetimeCount(); ++d) {
      LNDatetime date = dates[d];
      // Each date's Notes text is followed by ";", so two dates give "d1;d2;".
      record.RepeatDates += detail::WidenAnsi(date.GetText(), settings.AnsiCodePage) + ";";
      record.RepeatLocal.push_back(NotesDateText(date));
      date.AdjustTimeZone(0);
      record.RepeatUtc.push_back(NotesDateText(date));
    }
    return;
  }
}

void ReadEntry(const LNDatabase& database, const LNDocument& fetched,
               const app::ConversionSettings& settings, CalendarRecord& record,
               LNCalendarEntry& entry, LNMailMessage& mail) {
  // A null document leaves the record and both views empty.
  if (fetched.IsNull()) return;
  const NOTEID note_id = fetched.GetNoteID();
  LNDocument document = fetched;
  document.Open(0);
  if (!document.IsOpen()) return;
  // Both views are taken from the open document, which is then closed; each view is opened on its
  // own below.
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
  // Decryption runs after IsEncrypted is read, so the record still reports the entry as encrypted.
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
  // Body falls back from the detailed description to the mail's plain Body text. Only when that is
  // still empty is an HTML or rich-text Body used, as HTML.
  if (record.Body.empty()) record.Body = ItemText(mail, "Body");
  LNItem body;
  if (record.Body.empty() && mail.GetItem("Body", &body) == LNNOERROR) {
    if (body.GetType() == LNITEMTYPE_HTML) {
      record.BodyIsHtml = 1;
      record.Body = notes::HtmlItemText(body, settings.AnsiCodePage);
    } else if (body.GetType() == LNITEMTYPE_RICHTEXT) {
      record.Body = detail::RichTextHtml(database, mail, note_id);
      record.BodyIsHtml = 1;
    }
  }
  record.Importance = mail.GetMailImportance();
  record.Created = NotesDateText(mail.GetCreated());
  record.LastModified = NotesDateText(mail.GetLastModified());
  record.CreatedUtc = UtcDateText(mail.GetCreated());
  record.LastModifiedUtc = UtcDateText(mail.GetLastModified());
  record.Unid = mail.GetUniversalID().GetText();
  record.Uid = ItemText(mail, "ApptUNID");
  LNDatetime sent = mail.GetDateSent();
  // DateSent puts the year first, unlike the other date texts: 3 July 2011 at 9:05 gives "2011/7/3
  // 9:5:0".
  LNINT month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  sent.GetDate(&month, &day, &year);
  sent.GetTime(&hour, &minute, &second);
  char sent_text[80];
  std::snprintf(sent_text, sizeof sent_text, "%d/%d/%d %d:%d:%d", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                static_cast<int>(minute), static_cast<int>(second));
  record.DateSent = sent_text;

  notes::AddressTexts addresses = notes::ReadAddresses(mail, settings);
  record.From = std::move(addresses.From);
  record.Organizer = std::move(addresses.FromList);
  // The attendee lists combine the Internet name items with the Notes attendee names read from the
  // calendar view, so they must come after that view.
  record.Required = notes::ConvertAddressEntries(ItemText(mail, "INetRequiredNames"),
                                                 record.RequiredAttendees, settings);
  record.Optional = notes::ConvertAddressEntries(ItemText(mail, "INetOptionalNames"),
                                                 record.OptionalAttendees, settings);
  record.SendTo = std::move(addresses.To);
  record.CopyTo = std::move(addresses.Cc);
  record.BlindCopyTo = std::move(addresses.Bcc);

  record.Categories = LNStringTranslate(mail.GetCategories().GetText(";"));
  if (mail.HasItem("Location")) record.Location = ItemText(mail, "Location");
  record.Attachments = notes::ReadAttachments(mail);
  record.AttachmentNames = notes::AttachmentNameList(mail);
}

}  // namespace

CalendarRecord ReadCalendarEntry(const LNDatabase& database, NOTEID note_id,
                                 const app::ConversionSettings& settings) {
  // The lambda hands the fetched document to the other overload, so both overloads share its error
  // handling.
  return notes::ReadFetched<CalendarRecord>(database, note_id, [&](const LNDocument& document) {
    return ReadCalendarEntry(database, document, settings);
  });
}

CalendarRecord ReadCalendarEntry(const LNDatabase& database, const LNDocument& document,
                                 const app::ConversionSettings& settings) {
  CalendarRecord record;
  LNCalendarEntry entry;
  LNMailMessage mail;
  try {
    ReadEntry(database, document, settings, record, entry, mail);
  } catch (const LNError& error) {
    // A Notes error ends the reading; the record keeps what was read so
    // far and why it stopped, and the writer still writes the entry.
    record.ReadError = notes::NotesErrorText(error);
  }
  // The links are read from the mail view as it stands: decrypted when
  // the reading decrypted it.
  if (settings.SaveDocLink && !mail.IsNull()) {
    // A failure to open is ignored; the links are read from the view either way.
    try {
      mail.Open(0);
    } catch (const LNError&) {
    }
    record.DocumentLinks = notes::ReadDocumentLinks(mail);
  }
  // ReadEntry can throw while a view is open, so both are closed here.
  if (entry.IsOpen()) entry.Close();
  if (mail.IsOpen()) mail.Close();
  return record;
}

}  // namespace pim
