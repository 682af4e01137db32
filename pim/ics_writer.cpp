#include "pim/ics_writer.h"

#include <vector>

#include "ln/ln.h"
#include "mail/writer_helpers.h"
#include "pim/files_p.h"
#include "pim/text_p.h"
#include "pim/writer_support_p.h"

namespace pim {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kGmtZone = "Greenwich Mean Time";
constexpr std::string_view kAttachStart = "ATTACH;ENCODING=BASE64;VALUE=BINARY;X-FILENAME=\"";
constexpr std::string_view kCannotWrite = "ERROR:Invalid Path. Calendar Entry cannot be dump. \r\n";

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string TwoDigits(std::string_view piece) {
  std::string out;
  if (piece.size() <= 1) out.push_back('0');
  out += piece;
  return out;
}

void Line(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

// A value in the ANSI code page that stays on its line.
std::string Ansi(const app::CLotusNotesApp& settings, std::string_view text) {
  return settings.AnsiCodePage.FromUtf8(detail::EscapeLineFeeds(text));
}

void AttachLine(std::string& out, std::string_view file_name, std::string_view bytes) {
  out += kAttachStart;
  out += file_name;
  out += "\":";
  out += mail::EncodeBase64Text(bytes);
  out += kCrLf;
}

mail::UniversalIdWords UnidWords(const LNUniversalID& unid) {
  return {{unid.File[0], unid.File[1]}, {unid.Note[0], unid.Note[1]}};
}

// One document link as the NDL file "<n>.ndl", passed through a temporary
// file. A file that cannot be written or read back is left out.
void EmbedDocumentLink(const LNDocumentLink& link, int number, app::CLotusNotesApp& settings,
                       sys::TempFolder* temp, app::LogWriter& log, std::string& out) {
  if (!temp) return;
  LNReplicaID replica = link.GetLinkedDatabaseReplicaID();
  std::string ndl = mail::MakeNdlText(
      LNStringTranslate(link.GetDescription()), {replica.First, replica.Second},
      UnidWords(link.GetLinkedViewUniversalID()), UnidWords(link.GetLinkedDocumentUniversalID()),
      settings.AnsiCodePage);
  detail::TempFile file(*temp, ".ndl");
  if (!detail::WriteWholeFile(file.Path(), ndl)) return;
  std::string bytes;
  if (!detail::ReadWholeFile(file.Path(), bytes)) return;
  std::string file_name = std::to_string(number) + ".ndl";
  log.Write(file_name + ",");
  AttachLine(out, file_name, bytes);
}

void WriteDocumentLinks(NOTEID note_id, const LNDatabase& database, app::CLotusNotesApp& settings,
                        app::LogWriter& log, std::string& out) {
  LNMailMessage message;
  try {
    database.GetDocument(note_id, &message);
    message.Open(0);
    if (!message.IsOpen() || !message.HasLinks() || !message.HasItem("$Links")) return;
  } catch (const LNError&) {
    return;
  }
  log.Write("Link Documents :\t");
  try {
    LNItem body;
    LNRTCursor cursor;
    if (message.GetItem("Body", &body) == LNNOERROR &&
        LNRichText(body).GetCursor(&cursor) == LNNOERROR) {
      sys::TempFolder* temp = detail::TempFolderOrNull(settings);
      LNDocumentLink link;
      int number = 0;
      for (LNSTATUS status = cursor.GotoFirst(LNRTTYPE_DOCUMENT_LINK, &link); status == LNNOERROR;
           status = cursor.GotoNext(LNRTTYPE_DOCUMENT_LINK, &link))
        EmbedDocumentLink(link, ++number, settings, temp, log, out);
    }
  } catch (const LNError&) {
    // A damaged body ends the walk; the links embedded so far stay.
  }
  log.Write(kCrLf);
}

void WriteAttachments(NOTEID note_id, const LNDatabase& database, app::CLotusNotesApp& settings,
                      app::LogWriter& log, std::string& out) {
  log.Write("Attachments:\t");
  LNMailMessage message;
  LNAttachmentArray attachments;
  try {
    database.GetDocument(note_id, &message);
    message.Open(0);
    if (message.IsOpen() && message.HasAttachments()) message.GetAttachments(&attachments);
  } catch (const LNError&) {
    attachments = LNAttachmentArray();
  }
  sys::TempFolder* temp = attachments.GetCount() ? detail::TempFolderOrNull(settings) : nullptr;
  for (LNINT i = 0; i < attachments.GetCount(); ++i) {
    LNAttachment attachment = attachments[i];
    std::string name;
    std::string bytes;
    bool read = false;
    try {
      name = LNStringTranslate(attachment.GetAttachmentName(), 1024);
      read = temp && detail::ReadAttachment(attachment, *temp, bytes);
    } catch (const LNError&) {
      read = false;
    }
    if (read) {
      log.Write(name + ",");
      AttachLine(out, Ansi(settings, name), bytes);
    } else {
      log.CountError();
      log.Write("ERROR: " + name + " is not dump.\r\n");
    }
  }
  log.Write(kCrLf);
}

}  // namespace

std::string IcsDateTime(std::string_view notes_date_text) {
  size_t space = notes_date_text.find(' ');
  std::string_view date =
      space == std::string_view::npos ? std::string_view() : notes_date_text.substr(0, space);
  std::vector<std::string_view> parts = Split(date, '/');
  parts.resize(3);  // month, day, year; further pieces are ignored
  std::string out = TwoDigits(parts[2]) + TwoDigits(parts[0]) + TwoDigits(parts[1]) + "T";
  if (space != std::string_view::npos)
    for (std::string_view piece : Split(notes_date_text.substr(space + 1), ':'))
      out += TwoDigits(piece);
  return out;
}

void WriteCalendarBytes(const CalendarRecord& record, NOTEID note_id, const LNDatabase& database,
                        app::CLotusNotesApp& settings, app::LogWriter& log, std::string& sink) {
  std::string& out = sink;
  const std::string gmt = "TZID=\"" + std::string(kGmtZone) + "\":";
  Line(out, "BEGIN:VCALENDAR");
  Line(out, "BEGIN:VTIMEZONE");
  if (!record.StartZone.empty()) Line(out, "TZID:" + std::string(kGmtZone));
  Line(out, "END:VTIMEZONE");
  Line(out, "BEGIN:VEVENT");
  if (!record.Created.empty()) Line(out, "CREATED:" + Ansi(settings, IcsDateTime(record.Created)));
  if (!record.EndDateTime.empty())
    Line(out, "DTEND;" + gmt + Ansi(settings, IcsDateTime(record.EndDateTime)));
  if (!record.StartDateTime.empty())
    Line(out, "DTSTART;" + gmt + Ansi(settings, IcsDateTime(record.StartDateTime)));
  if (!record.LastModified.empty())
    Line(out, "LAST-MOD:" + Ansi(settings, IcsDateTime(record.LastModified)));
  if (!record.Subject.empty())
    Line(out, "SUMMARY;CHARSET=utf-8:" + detail::EscapeLineFeeds(record.Subject));
  if (!record.From.empty()) Line(out, "ORGANIZER;CN=\"" + Ansi(settings, record.From) + "\"");
  if (!record.RequiredAttendees.empty())
    Line(out, "ATTENDEE;CN=\"" + Ansi(settings, record.RequiredAttendees) + "\"");

  std::string item_name = "Item Name:\t";
  if (!record.From.empty()) item_name += record.From + " ";
  item_name += record.Subject;
  log.Write(item_name + "\r\n");

  if (settings.SaveDocLink) WriteDocumentLinks(note_id, database, settings, log, out);
  if (!record.AttachmentNames.empty()) WriteAttachments(note_id, database, settings, log, out);

  if (!record.Body.empty())
    Line(out, "DESCRIPTION;CHARSET=utf-8:" + detail::EscapeLineFeeds(record.Body));
  if (!record.Location.empty())
    Line(out, "LOCATION;CHARSET=utf-8:" + detail::EscapeLineFeeds(record.Location));
  if (!record.Categories.empty())
    Line(out, "CATEGORIES:" + Ansi(settings, detail::ReplaceAll(record.Categories, ";", ",")));
  else
    Line(out, "CATEGORIES:NONE");
  Line(out, "X-MICROSOFT-CDO-IMPORTANCE:" + std::to_string(record.Importance));
  if (record.AlarmEnabled) {
    Line(out, "BEGIN:VALARM");
    if (record.AlarmOffsetMinutes != 0)
      Line(out, "TRIGGER:-PT" + std::to_string(record.AlarmOffsetMinutes) + "M");
    Line(out, "ACTION:DISPLAY");
    Line(out, "DESCRIPTION:Reminder");
    Line(out, "END:VALARM");
  }
  Line(out, "END:VEVENT");
  Line(out, "END:VCALENDAR");
}

bool WriteCalendarFile(const CalendarRecord& record, const std::string& path, NOTEID note_id,
                       const LNDatabase& database, app::CLotusNotesApp& settings,
                       app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite,
                                 [&](std::string& bytes) { WriteCalendarBytes(record, note_id, database, settings, log, bytes); });
}

}  // namespace pim
