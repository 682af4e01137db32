#include "pim/ics_writer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_header.h"
#include "notes/date_text.h"
#include "notes/document_link.h"
#include "pim/content_lines_p.h"
#include "pim/text_p.h"
#include "pim/writer_support_p.h"
#include "sys/civil_time.h"

namespace pim {
namespace {

using detail::ContentLines;

constexpr std::string_view kGmtZone = "Greenwich Mean Time";
constexpr std::string_view kCannotWrite = "ERROR:Invalid Path. Calendar Entry cannot be dump. \r\n";

// How the times of an entry are written.
enum class IcsDates {
  // The notes date texts as they are (IcsDateTime), DTSTART and DTEND
  // under the zone name "Greenwich Mean Time", no DTSTAMP.
  kZoneNamed,
  // UTC date-times (IcsUtcDateTime), all-day entries as DATE values,
  // repeats as RDATE, and DTSTAMP.
  kUtc,
};

// How the people of an entry are written.
enum class IcsPeople {
  // ORGANIZER and one ATTENDEE with only a CN parameter: the sender and
  // the required attendees as the document holds them.
  kNamesOnly,
  // ORGANIZER and one ATTENDEE per person, with CN, ROLE and a mailto:
  // address.
  kAddresses,
};

// The options of the iCalendar writer, which the layout selects.
struct IcsFormat {
  detail::LineFormat Lines;
  IcsDates Dates = IcsDates::kUtc;
  IcsPeople People = IcsPeople::kAddresses;
  // VERSION, PRODID, CALSCALE and UID, which RFC 5545 asks for.
  bool Identity = true;
  // An empty VTIMEZONE before the event, naming the zone of its times.
  bool ZoneBlock = false;
  // ATTACH with FMTTYPE and FILENAME beside X-FILENAME.
  bool TypedAttachments = true;
  // An HTML body as plain text in DESCRIPTION (HtmlAsText).
  bool HtmlBodyAsText = true;
  // CATEGORIES as a list of escaped values, none without categories;
  // otherwise the text as it is with "," between, "NONE" without.
  bool CategoryList = true;
  // CLASS:PRIVATE and PRIORITY; otherwise X-MICROSOFT-CDO-IMPORTANCE.
  bool Priority = true;
  // The alarm as RFC 5545 section 3.6.6 has it: ACTION, the entry's alarm
  // text and always a TRIGGER; otherwise a TRIGGER only when the alarm is
  // not at the start, and "Reminder".
  bool FullAlarm = true;
};

// The standard layout: RFC 5545 throughout.
constexpr IcsFormat kStandardFormat{};

// The classic layout's files, byte for byte.
constexpr IcsFormat kClassicFormat{
    .Lines = {.FoldAndEscape = false,
              .LocalCodePage = true,
              .QuoteParameters = true,
              .Utf8Parameter = ";CHARSET=utf-8"},
    .Dates = IcsDates::kZoneNamed,
    .People = IcsPeople::kNamesOnly,
    .Identity = false,
    .ZoneBlock = true,
    .TypedAttachments = false,
    .HtmlBodyAsText = false,
    .CategoryList = false,
    .Priority = false,
    .FullAlarm = false,
};

const IcsFormat& FormatOf(const app::ConversionSettings& settings) {
  return settings.OutputLayout == app::OutputLayout::Standard ? kStandardFormat : kClassicFormat;
}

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

// The parts of a notes date text; false when it is no date.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

bool IsAllDay(const CalendarRecord& record) {
  return record.EntryType == LNCALENTRYTYPE_ALL_DAY_EVENT ||
         record.EntryType == LNCALENTRYTYPE_ANNIVERSARY;
}

// The RDATE value of a repeating entry: the first occurrence `start`, then
// every other repeat date once, each made by `format`. RDATE and DTSTART
// together give the occurrences; readers that take RDATE alone (ical.js)
// would leave the first out unless it is listed too. Empty when no date
// besides the first is repeated.
template <typename Format>
std::string RepeatDates(const std::vector<std::string>& repeat_dates, const std::string& start,
                        Format format) {
  std::vector<std::string> dates{start};
  for (const std::string& date : repeat_dates) {
    std::string value = format(date);
    if (!value.empty() && std::find(dates.begin(), dates.end(), value) == dates.end())
      dates.push_back(std::move(value));
  }
  if (dates.size() == 1) return {};
  std::string text;
  for (const std::string& date : dates) text += (text.empty() ? "" : ",") + date;
  return text;
}

// The notes date texts as they are, in the order the classic files have.
void WriteZoneNamedTimes(const CalendarRecord& record, ContentLines& lines) {
  const std::string zone = ";TZID=\"" + std::string(kGmtZone) + "\":";
  const std::pair<const char*, const std::string*> times[] = {
      {"CREATED:", &record.Created},
      {"DTEND", &record.EndDateTime},
      {"DTSTART", &record.StartDateTime},
      {"LAST-MOD:", &record.LastModified},
  };
  for (const auto& [property, text] : times) {
    if (text->empty()) continue;
    const bool zoned = property[std::string_view(property).size() - 1] != ':';
    lines.Put(property + (zoned ? zone : "") + lines.Local(IcsDateTime(*text)));
  }
}

// DTSTAMP, CREATED and LAST-MODIFIED, then the times of the entry in UTC,
// or as DATE values for an entry of whole days.
void WriteUtcTimes(const CalendarRecord& record, ContentLines& lines) {
  const std::string modified = IcsUtcDateTime(record.LastModifiedUtc);
  const std::string created = IcsUtcDateTime(record.CreatedUtc);
  lines.Put("DTSTAMP:" + (!modified.empty() ? modified : !created.empty() ? created : NowUtc()));
  if (!created.empty()) lines.Put("CREATED:" + created);
  if (!modified.empty()) lines.Put("LAST-MODIFIED:" + modified);
  if (IsAllDay(record)) {
    const std::string& start_text =
        !record.StartLocal.empty() ? record.StartLocal : record.StartDateTime;
    const std::string& end_text = !record.EndLocal.empty() ? record.EndLocal : record.EndDateTime;
    const std::string start = IcsDate(start_text);
    if (start.empty()) return;
    std::string end = IcsDate(end_text, 1);
    if (end.empty() || end <= start) end = IcsDate(start_text, 1);
    lines.Put("DTSTART;VALUE=DATE:" + start);
    lines.Put("DTEND;VALUE=DATE:" + end);
    const std::string dates = RepeatDates(record.RepeatLocal, start,
                                          [](const std::string& date) { return IcsDate(date); });
    if (!dates.empty()) lines.Put("RDATE;VALUE=DATE:" + dates);
    return;
  }
  const std::string start = IcsUtcDateTime(record.StartDateTime);
  if (start.empty()) return;
  lines.Put("DTSTART:" + start);
  const std::string end = IcsUtcDateTime(record.EndDateTime);
  if (record.EntryType != LNCALENTRYTYPE_REMINDER && !end.empty() && end > start)
    lines.Put("DTEND:" + end);
  const std::string dates = RepeatDates(
      record.RepeatUtc, start, [](const std::string& date) { return IcsUtcDateTime(date); });
  if (!dates.empty()) lines.Put("RDATE:" + dates);
}

// "mailto:" + address, or the placeholder RFC 5545 readers accept for a
// person without one.
std::string CalendarAddress(const notes::MailAddress& person) {
  return person.Address.empty() ? "invalid:nomail" : "mailto:" + person.Address;
}

std::string CommonNameParameter(const ContentLines& lines, const notes::MailAddress& person) {
  return person.DisplayName.empty() ? std::string() : ";CN=" + lines.Parameter(person.DisplayName);
}

void WritePeople(const CalendarRecord& record, IcsPeople form, ContentLines& lines) {
  if (form == IcsPeople::kNamesOnly) {
    if (!record.From.empty()) lines.Put("ORGANIZER;CN=" + lines.Parameter(record.From));
    if (!record.RequiredAttendees.empty())
      lines.Put("ATTENDEE;CN=" + lines.Parameter(record.RequiredAttendees));
    return;
  }
  if (!record.Organizer.empty()) {
    const notes::MailAddress& organizer = record.Organizer.front();
    lines.Put("ORGANIZER" + CommonNameParameter(lines, organizer) + ":" +
              CalendarAddress(organizer));
  }
  for (const auto& [people, role] : {std::pair{&record.Required, "REQ-PARTICIPANT"},
                                     std::pair{&record.Optional, "OPT-PARTICIPANT"}})
    for (const notes::MailAddress& person : *people)
      lines.Put("ATTENDEE" + CommonNameParameter(lines, person) + ";ROLE=" + role + ":" +
                CalendarAddress(person));
}

void AttachLine(const IcsFormat& format, ContentLines& lines, std::string_view name,
                std::string_view bytes) {
  std::string line = "ATTACH;ENCODING=BASE64;VALUE=BINARY";
  if (format.TypedAttachments)
    line += ";FMTTYPE=" + std::string(mime::MediaTypeForFileName(name)) +
            ";FILENAME=" + lines.Parameter(name);
  lines.Put(line + ";X-FILENAME=" + lines.Parameter(name) + ":" + mime::EncodeBase64Text(bytes));
}

// The document links as the NDL files "1.ndl", "2.ndl" ..., when the
// record lists them; a list whose reading broke off keeps the links read
// before the break.
void WriteDocumentLinks(const notes::DocumentLinks& links, const IcsFormat& format,
                        const app::ConversionSettings& settings, app::LogWriter& log,
                        ContentLines& lines) {
  if (!links.Listed) return;
  log.Write("Link Documents :\t");
  int number = 0;
  for (const notes::DocumentLink& link : links.Links) {
    const std::string file_name = notes::NdlFileName(++number);
    log.Write(file_name + ",");
    AttachLine(format, lines, file_name, notes::MakeNdlText(link, settings.AnsiCodePage));
  }
  log.Write("\r\n");
}

// Every attached file as an ATTACH line; a file whose bytes cannot be had
// gets its error line instead and counts one error.
void WriteAttachments(const std::vector<notes::Attachment>& attachments, const IcsFormat& format,
                      app::LogWriter& log, ContentLines& lines) {
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    std::string bytes;
    if (detail::FetchToEmbed(attachment, log, bytes))
      AttachLine(format, lines, attachment.Name, bytes);
  }
  log.Write("\r\n");
}

void WriteCategories(const CalendarRecord& record, const IcsFormat& format, ContentLines& lines) {
  if (!format.CategoryList) {
    lines.Put("CATEGORIES:" + (!record.Categories.empty()
                                   ? lines.Local(detail::ReplaceAll(record.Categories, ";", ","))
                                   : std::string("NONE")));
    return;
  }
  std::string categories;
  for (const std::string& category : detail::ListItems(record.Categories))
    categories += (categories.empty() ? "" : ",") + lines.Text(category);
  if (!categories.empty()) lines.Put("CATEGORIES:" + categories);
}

void WriteAlarm(const CalendarRecord& record, const IcsFormat& format, ContentLines& lines) {
  if (!record.AlarmEnabled) return;
  lines.Put("BEGIN:VALARM");
  const std::string trigger = "TRIGGER:" + AlarmTrigger(record.AlarmOffsetMinutes);
  if (!format.FullAlarm && record.AlarmOffsetMinutes != 0) lines.Put(trigger);
  lines.Put("ACTION:DISPLAY");
  const bool own_text = format.FullAlarm && !record.AlarmDescription.empty();
  lines.Put("DESCRIPTION:" + lines.Text(own_text ? record.AlarmDescription : "Reminder"));
  if (format.FullAlarm) lines.Put(trigger);
  lines.Put("END:VALARM");
}

void WriteStart(const IcsFormat& format, bool zone_named, ContentLines& lines) {
  lines.Put("BEGIN:VCALENDAR");
  if (format.Identity) {
    lines.Put("VERSION:2.0");
    lines.Put("PRODID:-//Pellitrane//Pellitrane NSF Converter " PELLITRANE_VERSION "//EN");
    lines.Put("CALSCALE:GREGORIAN");
  }
  if (format.ZoneBlock) {
    lines.Put("BEGIN:VTIMEZONE");
    if (zone_named) lines.Put("TZID:" + std::string(kGmtZone));
    lines.Put("END:VTIMEZONE");
  }
}

void WriteEvent(const CalendarRecord& record, const IcsFormat& format,
                const app::ConversionSettings& settings, app::LogWriter& log, ContentLines& lines) {
  const std::string_view utf8 = format.Lines.Utf8Parameter;
  lines.Put("BEGIN:VEVENT");
  if (format.Identity && !CalendarUid(record).empty())
    lines.Put("UID:" + lines.Text(CalendarUid(record)));
  if (format.Dates == IcsDates::kZoneNamed)
    WriteZoneNamedTimes(record, lines);
  else
    WriteUtcTimes(record, lines);
  if (!record.Subject.empty())
    lines.Put("SUMMARY" + std::string(utf8) + ":" + lines.Text(record.Subject));
  WritePeople(record, format.People, lines);

  std::string item_name;
  if (!record.From.empty()) item_name += record.From + " ";
  item_name += record.Subject;
  log.Write("Item Name:\t" + app::LogSafe(item_name) + "\r\n");

  WriteDocumentLinks(record.DocumentLinks, format, settings, log, lines);
  if (!record.Attachments.empty()) WriteAttachments(record.Attachments, format, log, lines);

  const std::string description =
      format.HtmlBodyAsText && record.BodyIsHtml == 1 ? HtmlAsText(record.Body) : record.Body;
  if (!description.empty())
    lines.Put("DESCRIPTION" + std::string(utf8) + ":" + lines.Text(description));
  if (!record.Location.empty())
    lines.Put("LOCATION" + std::string(utf8) + ":" + lines.Text(record.Location));
  WriteCategories(record, format, lines);
  if (format.Priority) {
    if (record.IsPrivate) lines.Put("CLASS:PRIVATE");
    if (record.Importance == 1) lines.Put("PRIORITY:1");
    if (record.Importance == 3) lines.Put("PRIORITY:9");
  } else {
    lines.Put("X-MICROSOFT-CDO-IMPORTANCE:" + std::to_string(record.Importance));
  }
  WriteAlarm(record, format, lines);
  lines.Put("END:VEVENT");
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

std::string IcsUtcDateTime(std::string_view notes_date_text) {
  int p[6];
  if (!notes::ParseDateTextLeniently(notes_date_text, p)) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", p[2], p[0], p[1], p[3], p[4],
                p[5]);
  return text;
}

std::string IcsDate(std::string_view notes_date_text, int add_days) {
  int p[6];
  if (!notes::ParseDateTextLeniently(notes_date_text, p)) return {};
  // Noon of the day `add_days` later, read as UTC, out of its month's range
  // where the days run over.
  std::tm day = sys::CivilTime{p[2], p[0], p[1] + add_days, 12}.Fields();
  const std::time_t moment = timegm(&day);
  std::tm normal{};
  gmtime_r(&moment, &normal);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d", normal.tm_year + 1900, normal.tm_mon + 1,
                normal.tm_mday);
  return text;
}

std::string HtmlAsText(std::string_view html) {
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
      {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string text;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t close = html.find('>', i);
      if (close == std::string_view::npos) break;
      std::string tag(html.substr(i + 1, close - i - 1));
      for (char& t : tag) t = static_cast<char>(t >= 'A' && t <= 'Z' ? t + 32 : t);
      if (tag.rfind("br", 0) == 0 || tag == "/p" || tag == "/div" || tag == "/tr" || tag == "/li" ||
          tag == "/h1" || tag == "/h2" || tag == "/h3" || tag.rfind("hr", 0) == 0)
        text += '\n';
      else if (tag == "/td" || tag == "/th")
        text += '\t';
      if (tag.rfind("head", 0) == 0 || tag.rfind("style", 0) == 0 || tag.rfind("script", 0) == 0) {
        const std::string end_tag = "</" + tag.substr(0, tag.find_first_of(" \t\r\n"));
        const std::size_t skip = html.find(end_tag, close);
        i = skip == std::string_view::npos ? html.size() : skip;
        continue;
      }
      i = close + 1;
    } else if (c == '&') {
      bool decoded = false;
      for (const auto& [entity, character] : kEntities) {
        if (html.compare(i, entity.size(), entity) == 0) {
          text += character;
          i += entity.size();
          decoded = true;
          break;
        }
      }
      if (!decoded) {
        text += c;
        ++i;
      }
    } else if (c == '\r' || c == '\n') {
      // Line ends of the HTML source are no line ends of the text.
      if (!text.empty() && text.back() != ' ' && text.back() != '\n') text += ' ';
      ++i;
    } else {
      text += c;
      ++i;
    }
  }
  const std::size_t last = text.find_last_not_of(" \n\t");
  text.erase(last == std::string::npos ? 0 : last + 1);
  const std::size_t first = text.find_first_not_of(" \n\t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

const std::string& CalendarUid(const CalendarRecord& record) {
  return !record.Uid.empty() ? record.Uid : record.Unid;
}

void WriteCalendarStart(const app::ConversionSettings& settings, std::string& sink) {
  ContentLines lines(FormatOf(settings).Lines, &settings.AnsiCodePage, sink);
  WriteStart(FormatOf(settings), false, lines);
}

void WriteCalendarEvent(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& sink) {
  ContentLines lines(FormatOf(settings).Lines, &settings.AnsiCodePage, sink);
  WriteEvent(record, FormatOf(settings), settings, log, lines);
}

void WriteCalendarEnd(const app::ConversionSettings& settings, std::string& sink) {
  ContentLines lines(FormatOf(settings).Lines, &settings.AnsiCodePage, sink);
  lines.Put("END:VCALENDAR");
}

void WriteCalendarBytes(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& sink) {
  const IcsFormat& format = FormatOf(settings);
  ContentLines lines(format.Lines, &settings.AnsiCodePage, sink);
  WriteStart(format, !record.StartZone.empty(), lines);
  WriteEvent(record, format, settings, log, lines);
  lines.Put("END:VCALENDAR");
}

bool WriteCalendarFile(const CalendarRecord& record, const std::string& path,
                       const app::ConversionSettings& settings, app::LogWriter& log) {
  return detail::WriteOutputFile(path, log, kCannotWrite, [&](std::string& bytes) {
    WriteCalendarBytes(record, settings, log, bytes);
  });
}

}  // namespace pim
