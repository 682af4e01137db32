#include "pim/ics_writer.h"

#include <vector>

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "notes/document_link.h"
#include "pim/ics_standard_writer.h"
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
std::string Ansi(const app::ConversionSettings& settings, std::string_view text) {
  return settings.AnsiCodePage.FromUtf8(detail::EscapeLineFeeds(text));
}

void AttachLine(std::string& out, std::string_view file_name, std::string_view bytes) {
  out += kAttachStart;
  out += file_name;
  out += "\":";
  out += mime::EncodeBase64Text(bytes);
  out += kCrLf;
}

// The document links as the NDL files "1.ndl", "2.ndl" ..., when the
// record lists them; a list whose reading broke off keeps the links read
// before the break.
void WriteDocumentLinks(const notes::DocumentLinks& links, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& out) {
  if (!links.Listed) return;
  log.Write("Link Documents :\t");
  int number = 0;
  for (const notes::DocumentLink& link : links.Links) {
    const std::string file_name = notes::NdlFileName(++number);
    log.Write(file_name + ",");
    AttachLine(out, file_name, notes::MakeNdlText(link, settings.AnsiCodePage));
  }
  log.Write(kCrLf);
}

// Every attached file as an ATTACH line; a file whose bytes cannot be had
// gets its error line instead and counts one error.
void WriteAttachments(const std::vector<notes::Attachment>& attachments,
                      const app::ConversionSettings& settings, app::LogWriter& log, std::string& out) {
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    std::string bytes;
    if (detail::FetchToEmbed(attachment, log, bytes)) {
      AttachLine(out, Ansi(settings, attachment.Name), bytes);
    }
  }
  log.Write(kCrLf);
}

}  // namespace

std::string AlarmTrigger(std::int32_t offset_minutes) {
  const std::int64_t minutes = offset_minutes;
  return (minutes < 0 ? "-PT" : "PT") + std::to_string(minutes < 0 ? -minutes : minutes) + "M";
}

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

void WriteCalendarBytes(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& sink) {
  if (settings.OutputLayout == app::OutputLayout::Standard) {
    WriteStandardCalendarBytes(record, settings, log, sink);
    return;
  }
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

  std::string item_name;
  if (!record.From.empty()) item_name += record.From + " ";
  item_name += record.Subject;
  log.Write("Item Name:\t" + app::LogSafe(item_name) + "\r\n");

  WriteDocumentLinks(record.DocumentLinks, settings, log, out);
  if (!record.Attachments.empty()) WriteAttachments(record.Attachments, settings, log, out);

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
    if (record.AlarmOffsetMinutes != 0) Line(out, "TRIGGER:" + AlarmTrigger(record.AlarmOffsetMinutes));
    Line(out, "ACTION:DISPLAY");
    Line(out, "DESCRIPTION:Reminder");
    Line(out, "END:VALARM");
  }
  Line(out, "END:VEVENT");
  Line(out, "END:VCALENDAR");
}

bool WriteCalendarFile(const CalendarRecord& record, const std::string& path,
                       const app::ConversionSettings& settings, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite,
                                 [&](std::string& bytes) { WriteCalendarBytes(record, settings, log, bytes); });
}

}  // namespace pim
