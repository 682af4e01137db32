/*
 * Builds one RFC 5545 VCALENDAR holding a single VEVENT from a CalendarRecord, appending folded
 * content lines to the caller's buffer and writing run-log lines along the way.
 * WriteStandardCalendarBytes fixes the order: header, UID and stamps, the times from WriteTimes,
 * people, the item-name log line, document links and attachments, then description, location,
 * categories, class, priority and alarm. Every date text goes through DateParts, which
 * IcsUtcDateTime and IcsDate share.
 */
#include "pim/writer_support_p.h"
#include "pim/ics_standard_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "ln/ln.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_header.h"
#include "notes/document_link.h"
#include "pim/content_lines_p.h"
#include "pim/ics_writer.h"

namespace pim {
namespace {

using detail::AppendFolded;
using detail::EscapeText;
using detail::ParameterValue;

// The parts of a notes date text; false when it is no date.
bool DateParts(std::string_view text, int parts[6]) {
  // Parts that are never parsed stay 0, so "3/7/2011" reads as midnight.
  for (int i = 0; i < 6; ++i) parts[i] = 0;
  const char* pos = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 6 && pos < end; ++i) {
    // The parts are month, day, year, hour, minute, second: "3/7/2011 9:5:0" gives 3,7,2011,9,5,0.
    // A parse failure rejects the text when it comes before the year, and accepts it once three
    // numbers have been read.
    auto [next, error] = std::from_chars(pos, end, parts[i]);
    if (error != std::errc()) return i >= 3;
    pos = next;
    // Exactly one character is skipped between numbers, so "3//7/2011" fails at the second part.
    if (pos < end) ++pos;  // the separator
  }
  // Only month, day and year are range-checked here.
  return parts[0] >= 1 && parts[0] <= 12 && parts[1] >= 1 && parts[1] <= 31 && parts[2] >= 1;
}

// "mailto:" + address, or the placeholder RFC 5545 readers accept for a
// person without one.
std::string CalendarAddress(const notes::MailAddress& person) {
  // A person with an empty Address still gets a value after the colon, the fixed URI
  // "invalid:nomail".
  return person.Address.empty() ? "invalid:nomail" : "mailto:" + person.Address;
}

std::string CommonNameParameter(const notes::MailAddress& person) {
  // An empty display name leaves out the CN parameter entirely.
  return person.DisplayName.empty() ? std::string() : ";CN=" + ParameterValue(person.DisplayName);
}

void AttachLine(std::string& out, std::string_view name, std::string_view bytes) {
  // The media type is guessed from the file name, and the name is given twice. AppendFolded folds
  // the long base64 value.
  AppendFolded(out, "ATTACH;ENCODING=BASE64;VALUE=BINARY;FMTTYPE=" +
                        std::string(mime::MediaTypeForFileName(name)) + ";FILENAME=" + ParameterValue(name) +
                        ";X-FILENAME=" + ParameterValue(name) + ":" + mime::EncodeBase64Text(bytes));
}

void WriteDocumentLinks(const notes::DocumentLinks& links, const app::ConversionSettings& settings,
                        app::LogWriter& log, std::string& out) {
  // An unlisted record logs nothing. A listed record with no links still logs the header and the
  // line end.
  if (!links.Listed) return;
  log.Write("Link Documents :\t");
  int number = 0;
  for (const notes::DocumentLink& link : links.Links) {
    // The pre-increment numbers the files from 1 in list order.
    const std::string file_name = notes::NdlFileName(++number);
    log.Write(file_name + ",");
    AttachLine(out, file_name, notes::MakeNdlText(link, settings.AnsiCodePage));
  }
  log.Write("\r\n");
}

void WriteAttachments(const std::vector<notes::Attachment>& attachments, app::LogWriter& log, std::string& out) {
  log.Write("Attachments:\t");
  for (const notes::Attachment& attachment : attachments) {
    std::string bytes;
    // When the bytes cannot be fetched, that file gets no ATTACH line and the loop moves on to the
    // next one.
    if (detail::FetchToEmbed(attachment, log, bytes)) {
      AttachLine(out, attachment.Name, bytes);
    }
  }
  log.Write("\r\n");
}

std::string NowUtc() {
  // This is the current time in UTC, used only as the last fallback for DTSTAMP, so that value
  // changes from run to run.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

bool IsAllDay(const CalendarRecord& record) {
  // These two entry types are written as whole days with DATE values.
  return record.EntryType == LNCALENTRYTYPE_ALL_DAY_EVENT || record.EntryType == LNCALENTRYTYPE_ANNIVERSARY;
}

// The RDATE value of a repeating entry: the first occurrence `start`, then
// every other repeat date once, each made by `format`. RDATE and DTSTART
// together give the occurrences; readers that take RDATE alone (ical.js)
// would leave the first out unless it is listed too. Empty when no date
// besides the first is repeated.
template <typename Format>
std::string RepeatDates(const std::vector<std::string>& repeat_dates, const std::string& start, Format format) {
  // Seeding the list with start means a repeat date equal to the first occurrence is dropped too.
  // For start 20110307 and repeats 3/7, 3/14, 3/14 of 2011 the result is "20110307,20110314".
  // Unparsable dates format to empty and are skipped.
  std::vector<std::string> dates{start};
  for (const std::string& date : repeat_dates) {
    std::string value = format(date);
    if (!value.empty() && std::find(dates.begin(), dates.end(), value) == dates.end()) dates.push_back(std::move(value));
  }
  if (dates.size() == 1) return {};
  std::string text;
  for (const std::string& date : dates) text += (text.empty() ? "" : ",") + date;
  return text;
}

void WriteTimes(const CalendarRecord& record, std::string& out) {
  if (IsAllDay(record)) {
    // The local text is used when present, else the stored date-time text.
    const std::string& start_text = !record.StartLocal.empty() ? record.StartLocal : record.StartDateTime;
    const std::string& end_text = !record.EndLocal.empty() ? record.EndLocal : record.EndDateTime;
    const std::string start = IcsDate(start_text);
    // An unparsable start writes no time lines at all, not even RDATE.
    if (start.empty()) return;
    // A DATE end is exclusive, so the end day plus one is used. If that is missing or not after
    // start, it becomes start plus one. For example, start and end both 3/7/2011 give 20110307 and
    // 20110308. Comparing strings works because YYYYMMDD has a fixed width.
    std::string end = IcsDate(end_text, 1);
    if (end.empty() || end <= start) end = IcsDate(start_text, 1);
    AppendFolded(out, "DTSTART;VALUE=DATE:" + start);
    AppendFolded(out, "DTEND;VALUE=DATE:" + end);
    const std::string dates = RepeatDates(record.RepeatLocal, start, [](const std::string& date) { return IcsDate(date); });
    if (!dates.empty()) AppendFolded(out, "RDATE;VALUE=DATE:" + dates);
    return;
  }
  // Timed entries take StartDateTime as already being UTC.
  const std::string start = IcsUtcDateTime(record.StartDateTime);
  if (start.empty()) return;
  AppendFolded(out, "DTSTART:" + start);
  const std::string end = IcsUtcDateTime(record.EndDateTime);
  // A reminder never gets DTEND, and an end equal to or before the start is dropped.
  if (record.EntryType != LNCALENTRYTYPE_REMINDER && !end.empty() && end > start) AppendFolded(out, "DTEND:" + end);
  // Repeats use the same formatter as start so that duplicates compare equal.
  const std::string dates = RepeatDates(record.RepeatUtc, start, [](const std::string& date) { return IcsUtcDateTime(date); });
  if (!dates.empty()) AppendFolded(out, "RDATE:" + dates);
}

void WritePeople(const CalendarRecord& record, std::string& out) {
  if (!record.Organizer.empty()) {
    // Only the first organizer is written.
    const notes::MailAddress& organizer = record.Organizer.front();
    AppendFolded(out, "ORGANIZER" + CommonNameParameter(organizer) + ":" + CalendarAddress(organizer));
  }
  // Required people come first, then optional ones, each in record order.
  for (const auto& [people, role] : {std::pair{&record.Required, "REQ-PARTICIPANT"},
                                     std::pair{&record.Optional, "OPT-PARTICIPANT"}})
    for (const notes::MailAddress& person : *people)
      AppendFolded(out, "ATTENDEE" + CommonNameParameter(person) + ";ROLE=" + role + ":" + CalendarAddress(person));
}

}  // namespace

std::string IcsUtcDateTime(std::string_view notes_date_text) {
  int p[6];
  if (!DateParts(notes_date_text, p)) return {};
  char text[96];
  // The year comes first: parts 3,7,2011,9,5,0 become "20110307T090500Z".
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", p[2], p[0], p[1], p[3], p[4], p[5]);
  return text;
}

std::string IcsDate(std::string_view notes_date_text, int add_days) {
  int p[6];
  if (!DateParts(notes_date_text, p)) return {};
  std::tm day{};
  day.tm_year = p[2] - 1900;
  day.tm_mon = p[0] - 1;
  // An overflowing day is left for timegm to normalize. 1/31/2011 with add_days 1 makes day 32,
  // which comes back as 20110201.
  day.tm_mday = p[1] + add_days;
  day.tm_hour = 12;
  const std::time_t moment = timegm(&day);
  std::tm normal{};
  gmtime_r(&moment, &normal);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d", normal.tm_year + 1900, normal.tm_mon + 1, normal.tm_mday);
  return text;
}

std::string HtmlAsText(std::string_view html) {
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string text;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    // An unclosed '<' ends the text there.
    if (c == '<') {
      const std::size_t close = html.find('>', i);
      if (close == std::string_view::npos) break;
      std::string tag(html.substr(i + 1, close - i - 1));
      // Lowercasing makes "<BR>" and "<br>" match alike.
      for (char& t : tag) t = static_cast<char>(t >= 'A' && t <= 'Z' ? t + 32 : t);
      if (tag.rfind("br", 0) == 0 || tag == "/p" || tag == "/div" || tag == "/tr" || tag == "/li" ||
          tag == "/h1" || tag == "/h2" || tag == "/h3" || tag.rfind("hr", 0) == 0)
        text += '\n';
      else if (tag == "/td" || tag == "/th")
        text += '\t';
      if (tag.rfind("head", 0) == 0 || tag.rfind("style", 0) == 0 || tag.rfind("script", 0) == 0) {
        // The end tag is built from the name before any whitespace, so "<style type=x>" looks for
        // "</style". The loop stops at that tag, which the next pass then drops as an ordinary
        // tag.
        const std::string end_tag = "</" + tag.substr(0, tag.find_first_of(" \t\r\n"));
        const std::size_t skip = html.find(end_tag, close);
        // Without an end tag, the rest of the input is dropped.
        i = skip == std::string_view::npos ? html.size() : skip;
        continue;
      }
      i = close + 1;
    } else if (c == '&') {
      bool decoded = false;
      // Only these six references are decoded. Any other '&' is copied as it stands.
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
  // Blanks, tabs and line breaks are trimmed from both ends. A body of only markup gives an empty
  // string, so no DESCRIPTION is written.
  const std::size_t last = text.find_last_not_of(" \n\t");
  text.erase(last == std::string::npos ? 0 : last + 1);
  const std::size_t first = text.find_first_not_of(" \n\t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

void WriteStandardCalendarBytes(const CalendarRecord& record, const app::ConversionSettings& settings,
                                app::LogWriter& log, std::string& sink) {
  // Lines are appended, and earlier contents of sink are kept.
  std::string& out = sink;
  AppendFolded(out, "BEGIN:VCALENDAR");
  AppendFolded(out, "VERSION:2.0");
  AppendFolded(out, "PRODID:-//Pellitrane//Pellitrane NSF Converter " PELLITRANE_VERSION "//EN");
  AppendFolded(out, "CALSCALE:GREGORIAN");
  AppendFolded(out, "BEGIN:VEVENT");
  // The UID item is preferred, else the universal ID. With both empty there is no UID line.
  const std::string uid = !record.Uid.empty() ? record.Uid : record.Unid;
  if (!uid.empty()) AppendFolded(out, "UID:" + EscapeText(uid));
  const std::string modified = IcsUtcDateTime(record.LastModifiedUtc);
  const std::string created = IcsUtcDateTime(record.CreatedUtc);
  // DTSTAMP is always written: the modification time, else the creation time, else the current
  // time.
  AppendFolded(out, "DTSTAMP:" + (!modified.empty() ? modified : !created.empty() ? created : NowUtc()));
  if (!created.empty()) AppendFolded(out, "CREATED:" + created);
  if (!modified.empty()) AppendFolded(out, "LAST-MODIFIED:" + modified);
  WriteTimes(record, out);
  if (!record.Subject.empty()) AppendFolded(out, "SUMMARY:" + EscapeText(record.Subject));
  WritePeople(record, out);

  std::string item_name;
  if (!record.From.empty()) item_name += record.From + " ";
  item_name += record.Subject;
  // The item name is From and Subject joined by a blank, passed through LogSafe. It is logged
  // before the link and attachment lines.
  log.Write("Item Name:\t" + app::LogSafe(item_name) + "\r\n");

  WriteDocumentLinks(record.DocumentLinks, settings, log, out);
  if (!record.Attachments.empty()) WriteAttachments(record.Attachments, log, out);

  // Only a BodyIsHtml value of exactly 1 converts the body. Any other value keeps the body as it
  // is.
  const std::string description = record.BodyIsHtml == 1 ? HtmlAsText(record.Body) : record.Body;
  if (!description.empty()) AppendFolded(out, "DESCRIPTION:" + EscapeText(description));
  if (!record.Location.empty()) AppendFolded(out, "LOCATION:" + EscapeText(record.Location));
  std::string categories;
  // Each category is escaped separately and joined with commas. An empty list writes no CATEGORIES
  // line.
  for (const std::string& category : detail::ListItems(record.Categories))
    categories += (categories.empty() ? "" : ",") + EscapeText(category);
  if (!categories.empty()) AppendFolded(out, "CATEGORIES:" + categories);
  if (record.IsPrivate) AppendFolded(out, "CLASS:PRIVATE");
  // Importance 1 maps to the highest priority and 3 to the lowest. Other values, 2 for example,
  // write no PRIORITY.
  if (record.Importance == 1) AppendFolded(out, "PRIORITY:1");
  if (record.Importance == 3) AppendFolded(out, "PRIORITY:9");
  if (record.AlarmEnabled) {
    AppendFolded(out, "BEGIN:VALARM");
    AppendFolded(out, "ACTION:DISPLAY");
    AppendFolded(out, "DESCRIPTION:" +
                          EscapeText(!record.AlarmDescription.empty() ? record.AlarmDescription : "Reminder"));
    // AlarmTrigger keeps the sign: an offset of -15 gives "-PT15M", and 0 gives "PT0M".
    AppendFolded(out, "TRIGGER:" + AlarmTrigger(record.AlarmOffsetMinutes));
    AppendFolded(out, "END:VALARM");
  }
  AppendFolded(out, "END:VEVENT");
  AppendFolded(out, "END:VCALENDAR");
}

}  // namespace pim
