// The iCalendar writer: the exact bytes of the file, its run-log lines,
// the embedded attachments and document links, and output failures.
#include "pim/ics_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mime/mime_code_base64.h"
#include "notes/document_link.h"
#include "tests/support/store_fixture.h"
#include "pim/calendar_reader.h"
#include "tests/pim/pim_test_support.h"

namespace {

using pim::CalendarRecord;
using pim::IcsDateTime;
using pim_testing::ReadFixture;
using pim_testing::RecordingLog;

// Splits on CRLF only, so a lone CR or LF stays inside a line. A trailing CRLF adds no empty last
// line, because the loop ends once start reaches the size; "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Only a whole-line match counts, so a prefix or a substring of a line is not enough.
bool HasLine(const std::string& bytes, const std::string& line) {
  for (const auto& l : Lines(bytes))
    if (l == line) return true;
  return false;
}

// A strict base64 decoder, independent of the encoder.
std::string DecodeBase64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  // Keeps 6 bits per character and emits a byte whenever 8 or more are pending; the first '=' ends
  // decoding. "AAECAw==" has digits 0,0,4,2,0,48 and yields bytes 00 01 02 03.
  for (char c : text) {
    if (c == '=') break;
    size_t digit = alphabet.find(c);
    // Reports any character outside the alphabet as a test failure.
    if (digit == std::string::npos) ADD_FAILURE() << "not base64: " << text;
    buffer = (buffer << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Writes a record built without a store.
std::string Write(const CalendarRecord& record, const app::ConversionSettings& settings,
                  RecordingLog& log) {
  std::string bytes;
  pim::WriteCalendarBytes(record, settings, log, bytes);
  return bytes;
}

// Uses the Classic layout and a throwaway log, for tests that look only at the bytes.
std::string Write(const CalendarRecord& record) {
  app::ConversionSettings app;
  app.OutputLayout = app::OutputLayout::Classic;
  RecordingLog log;
  return Write(record, app, log);
}

TEST(IcsDateTime, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"3/7/2011 9:5:0", "20110307T090500"},
      {"12/25/2010 14:30:0", "20101225T143000"},
      {"3/1/2011 10:15:0", "20110301T101500"},
      {"1/1/2012 0:0:0", "20120101T000000"},
      {"11/30/1999 23:59:59", "19991130T235959"},
      {"3/7/2011/9 1:2:3", "20110307T010203"},  // pieces after the year are ignored
      {"3/7/2011 9:5", "20110307T0905"},        // every time piece, however many
      {"3/7/2011", "000T"},                     // no space: no date part and no time
      {"", "000T"},
  };
  // Per the table, "M/D/Y h:m:s" becomes year, month and day followed by T and the time pieces,
  // each padded to two digits. For example, "3/7/2011 9:5:0" gives 20110307T090500.
  for (const auto& [text, expected] : cases) EXPECT_EQ(IcsDateTime(text), expected) << text;
}

TEST(WriteCalendarBytes, OnlyTheAlwaysLinesForAnEmptyRecord) {
  RecordingLog log;
  app::ConversionSettings app;
  app.OutputLayout = app::OutputLayout::Classic;
  // Even an empty record gets the calendar, time-zone and event frames, CATEGORIES:NONE and
  // importance 0. The log gets the Item Name line with an empty name and no error.
  EXPECT_EQ(Write(CalendarRecord{}, app, log),
            "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\n"
            "CATEGORIES:NONE\r\nX-MICROSOFT-CDO-IMPORTANCE:0\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  EXPECT_EQ(log.Text, "Item Name:\t\r\n");
  EXPECT_EQ(log.Errors, 0);
}

TEST(WriteCalendarBytes, PropertyLines) {
  CalendarRecord base;
  base.StartDateTime = "3/7/2011 9:0:0";
  base.Subject = "Talk";
  struct Case {
    const char* what;
    void (*change)(CalendarRecord&);
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Each case applies one change to a copy of base (start time and subject), then checks lines
  // that must appear and lines that must not. The lambdas capture nothing, so they convert to
  // plain function pointers.
  const Case cases[] = {
      {"empty start zone: an empty time-zone block, start still in GMT",
       [](CalendarRecord&) {},
       {"DTSTART;TZID=\"Greenwich Mean Time\":20110307T090000"},
       {"TZID:Greenwich Mean Time"}},
      {"start zone set",
       [](CalendarRecord& r) { r.StartZone = "Z=5"; },
       {"TZID:Greenwich Mean Time"},
       {}},
      {"body lines: each line feed becomes \\n, carriage returns stay",
       [](CalendarRecord& r) { r.Body = "first\r\nsecond\nthird"; },
       {"DESCRIPTION;CHARSET=utf-8:first\r\\nsecond\\nthird"},
       {}},
      {"categories",
       [](CalendarRecord& r) { r.Categories = "Work;Travel"; },
       {"CATEGORIES:Work,Travel"},
       {"CATEGORIES:NONE"}},
      {"no categories", [](CalendarRecord&) {}, {"CATEGORIES:NONE"}, {}},
      {"alarm with offset 0: no trigger",
       [](CalendarRecord& r) { r.AlarmEnabled = 1; },
       {"BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "END:VALARM"},
       {"TRIGGER:-PT0M"}},
      {"alarm 15 minutes before",
       [](CalendarRecord& r) {
         r.AlarmEnabled = 1;
         // A negative offset means before the start: -15 is written as TRIGGER:-PT15M, never with
         // a doubled minus.
         r.AlarmOffsetMinutes = -15;
       },
       {"TRIGGER:-PT15M"},
       {"TRIGGER:-PT-15M"}},
      {"alarm 15 minutes after",
       [](CalendarRecord& r) {
         r.AlarmEnabled = 1;
         // A positive offset is written without the minus, as TRIGGER:PT15M.
         r.AlarmOffsetMinutes = 15;
       },
       {"TRIGGER:PT15M"},
       {"TRIGGER:-PT15M"}},
      {"offset without an enabled alarm",
       [](CalendarRecord& r) { r.AlarmOffsetMinutes = 15; },
       {},
       {"BEGIN:VALARM", "TRIGGER:-PT15M"}},
      {"importance 0 is written", [](CalendarRecord&) {}, {"X-MICROSOFT-CDO-IMPORTANCE:0"}, {}},
      {"negative importance",
       [](CalendarRecord& r) { r.Importance = -1; },
       {"X-MICROSOFT-CDO-IMPORTANCE:-1"},
       {}},
      {"no sender: no organizer", [](CalendarRecord&) {}, {}, {"ORGANIZER;CN=\"\""}},
      {"organizer and attendees in one line",
       [](CalendarRecord& r) {
         r.From = "Ann Lee";
         r.RequiredAttendees = "Bob Roe;eve@example.com";
         // Optional attendees are not written. The required list stays unsplit in one ATTENDEE
         // line.
         r.OptionalAttendees = "Not written";
       },
       {"ORGANIZER;CN=\"Ann Lee\"", "ATTENDEE;CN=\"Bob Roe;eve@example.com\""},
       {}},
      {"a line feed never starts a new property",
       [](CalendarRecord& r) {
         r.Subject = "two\nlines";
         r.Location = "Room\r\n1";
         // Each LF inside a value is escaped as backslash-n so it cannot end the property line; a
         // CR before it is kept.
         r.From = "A\nB";
         r.Categories = "x\ny";
       },
       {"SUMMARY;CHARSET=utf-8:two\\nlines", "LOCATION;CHARSET=utf-8:Room\r\\n1",
        "ORGANIZER;CN=\"A\\nB\"", "CATEGORIES:x\\ny"},
       {}},
  };
  for (const Case& c : cases) {
    // Each case copies base afresh, so one case's change cannot leak into the next.
    CalendarRecord record = base;
    c.change(record);
    std::string bytes = Write(record);
    for (const auto& line : c.present) EXPECT_TRUE(HasLine(bytes, line)) << c.what << "\n" << bytes;
    for (const auto& line : c.absent) EXPECT_FALSE(HasLine(bytes, line)) << c.what << "\n" << bytes;
  }
}

TEST(WriteCalendarBytes, EmptyStartZoneLeavesTheTimeZoneBlockEmpty) {
  CalendarRecord record;
  record.StartDateTime = "3/7/2011 9:0:0";
  // With no StartZone, the VTIMEZONE block opens and closes on consecutive lines with nothing
  // between them.
  auto lines = Lines(Write(record));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "BEGIN:VTIMEZONE");
  EXPECT_EQ(lines[2], "END:VTIMEZONE");
}

TEST(WriteCalendarBytes, Utf8OnlyWhereTheLineSaysSo) {
  CalendarRecord record;
  record.Subject = "J\u00fcrgen \u20ac";
  record.Location = "M\u00fcnchen";
  record.From = "J\u00fcrgen \u20ac \u674e";
  record.Categories = "Gr\u00fc\u00dfe";
  // Lines with CHARSET=utf-8 keep UTF-8, while ORGANIZER and CATEGORIES are checked against
  // single-byte expected text.
  std::string bytes = Write(record);
  EXPECT_TRUE(HasLine(bytes, "SUMMARY;CHARSET=utf-8:J\u00fcrgen \u20ac"));
  EXPECT_TRUE(HasLine(bytes, "LOCATION;CHARSET=utf-8:M\u00fcnchen"));
  // windows-1252: ü is FC, € is 80, and a character it lacks becomes "?".
  EXPECT_TRUE(HasLine(bytes, "ORGANIZER;CN=\"J\xFCrgen \x80 ?\""));
  EXPECT_TRUE(HasLine(bytes,
                      "CATEGORIES:Gr\xFC\xDF"
                      "e"));
}

// Links and files travel in the record: links whose reading broke off keep
// those read before the break, and a file whose bytes cannot be had gets
// its error line while the others are embedded.
TEST(WriteCalendarBytes, LinksAndFilesFromTheRecord) {
  CalendarRecord record;
  notes::DocumentLink link;
  link.Description = "Agenda";
  link.Replica = {0x85257A3B, 0x00512E1F};
  record.DocumentLinks = {true, {link}, true};
  notes::Attachment lost;
  lost.Name = "lost.doc";
  // The explicit length of 4 is needed because the data starts with a NUL, which would end a
  // C-string construction early.
  record.Attachments = {notes::AttachmentOfBytes("data.bin", std::string("\0\1\2\3", 4)), lost};
  app::ConversionSettings settings;
  settings.OutputLayout = app::OutputLayout::Classic;
  RecordingLog log;
  const std::string bytes = Write(record, settings, log);
  // The expected line is built with the same NDL builder and encoder, so this checks the "1.ndl"
  // naming and placement, not the NDL content.
  EXPECT_TRUE(
      HasLine(bytes, "ATTACH;ENCODING=BASE64;VALUE=BINARY;X-FILENAME=\"1.ndl\":" +
                         mime::EncodeBase64Text(notes::MakeNdlText(link, settings.AnsiCodePage))))
      << bytes;
  EXPECT_TRUE(
      HasLine(bytes, "ATTACH;ENCODING=BASE64;VALUE=BINARY;X-FILENAME=\"data.bin\":AAECAw=="))
      << bytes;
  // The attachment without bytes gets no ATTACH line, and its name never appears in the output.
  EXPECT_EQ(bytes.find("lost.doc"), std::string::npos);
  EXPECT_EQ(log.Text,
            "Item Name:\t\r\nLink Documents :\t1.ndl,\r\n"
            "Attachments:\tdata.bin,ERROR: lost.doc is not dump.\r\n\r\n");
  EXPECT_EQ(log.Errors, 1);
  // The error is counted once its line is written.
  EXPECT_TRUE(log.TextAtLastError.ends_with("ERROR: lost.doc is not dump.\r\n"))
      << log.TextAtLastError;
}

TEST(WriteCalendarBytes, ItemNameLogLine) {
  CalendarRecord record;
  record.Subject = "Talk";
  RecordingLog log;
  app::ConversionSettings app;
  app.OutputLayout = app::OutputLayout::Classic;
  Write(record, app, log);
  // The logged item name is the subject alone, or the sender and the subject joined by a blank.
  EXPECT_EQ(log.Text, "Item Name:\tTalk\r\n");
  record.From = "Ann Lee";
  RecordingLog with_sender;
  Write(record, app, with_sender);
  EXPECT_EQ(with_sender.Text, "Item Name:\tAnn Lee Talk\r\n");
}

class CalendarWriterStoreTest : public pim_testing::FixtureDatabaseTest {
 protected:
  void SetUp() override {
    FixtureDatabaseTest::SetUp();
    OpenFixture("calendar.json");
  }
  std::string Write(NOTEID note_id) {
    // Reads the entry from calendar.json, then writes it with the fixture's own settings and log,
    // so the tests can inspect both.
    CalendarRecord record = pim::ReadCalendarEntry(db_, note_id, settings_);
    std::string bytes;
    pim::WriteCalendarBytes(record, settings_, log_, bytes);
    return bytes;
  }
};

TEST_F(CalendarWriterStoreTest, WeeklyReviewExampleByteForByte) {
  EXPECT_EQ(Write(100), ReadFixture("weekly_review.ics"));
  EXPECT_EQ(log_.Text, "Item Name:\tSample Sender Weekly review\r\n");
}

TEST_F(CalendarWriterStoreTest, DocumentLinksAndAttachmentsBecomeAttachLines) {
  // With SaveDocLink on, document links become ATTACH lines ahead of the file attachments.
  settings_.SaveDocLink = 1;
  std::string bytes = Write(156);
  auto lines = Lines(bytes);
  const std::string attach = "ATTACH;ENCODING=BASE64;VALUE=BINARY;X-FILENAME=\"";
  std::vector<std::string> attach_lines;
  for (const auto& l : lines)
    if (l.rfind(attach, 0) == 0) attach_lines.push_back(l.substr(attach.size()));
  // Four lines: two links plus the two attachments whose bytes could be had.
  ASSERT_EQ(attach_lines.size(), 4u) << bytes;

  // The links first, numbered in body order, as NDL files.
  ASSERT_EQ(attach_lines[0].rfind("1.ndl\":", 0), 0u);
  // substr(7) skips the seven characters of the 1.ndl" prefix and its colon, leaving only the
  // base64 value.
  std::string first = DecodeBase64(attach_lines[0].substr(7));
  EXPECT_EQ(first.rfind("<NDL>\r\n<REPLICA 00512E1F:85257A3B>\r\n"
                        "<VIEW OF0000000B:0000000A-ON0000000D:0000000C>\r\n<NOTE OF",
                        0),
            0u)
      << first;
  EXPECT_NE(first.find(">\r\n<REM>The review</REM>\r\n</NDL>"), std::string::npos) << first;
  ASSERT_EQ(attach_lines[1].rfind("2.ndl\":", 0), 0u);
  EXPECT_EQ(DecodeBase64(attach_lines[1].substr(7)),
            notes::MakeNdlText({"Elsewhere",
                                {0x11111111, 0x22222222},
                                {{0xFFEEDDCC, 0xBBAA9988}, {0x77665544, 0x33221100}},
                                {{0x00112233, 0x44556677}, {0x8899AABB, 0xCCDDEEFF}}},
                               settings_.AnsiCodePage));
  // Then the attachments: a zero-byte file has an empty value; the one that
  // cannot be detached has no line.
  EXPECT_EQ(attach_lines[2], "empty.txt\":");
  EXPECT_EQ(attach_lines[3], "data.bin\":AAECAw==");

  // They stand between the attendees and the description.
  auto at = [&lines](const std::string& prefix) {
    // Returns the index of the first line starting with prefix, or lines.size() when there is
    // none, so a missing line sorts after every real one.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
  };
  EXPECT_LT(at("SUMMARY"), at("ATTACH"));
  EXPECT_LT(at("ATTACH"), at("DESCRIPTION"));

  // The broken file's error line sits in attachment order between its neighbours, and it is
  // counted once.
  EXPECT_EQ(log_.Text,
            "Item Name:\tWith links\r\n"
            "Link Documents :\t1.ndl,2.ndl,\r\n"
            "Attachments:\tempty.txt,ERROR: broken.doc is not dump.\r\ndata.bin,\r\n");
  EXPECT_EQ(log_.Errors, 1);
}

// The links of an encrypted entry are read once the entry is decrypted,
// as its description is; without decryption its sealed body shows none.
TEST(CalendarWriterLinks, EncryptedEntryGivesItsLinksOnceDecrypted) {
  testing_support::ScratchDir dir;
  LNNotesSession session;
  ASSERT_EQ(session.Initialize(), LNNOERROR);
  LNDatabase db;
  // Builds its own store with one encrypted Appointment whose Body is sealed, so the link inside
  // is only reachable after decryption.
  const std::string store = testing_support::MakeStore(dir, "sealed.nsf", R"({"documents": [
    {"noteId": 200, "form": "Appointment", "encrypted": true, "sealed": ["Body"],
     "items": {"Subject": "Sealed", "Body": {"richtext": [
       {"doclink": {"unid": "00112233445566778899AABBCCDDEEFF", "description": "Inside"}}]}}}]})");
  ASSERT_EQ(session.GetDatabase(store, &db), LNNOERROR);
  ASSERT_EQ(db.Open(), LNNOERROR);
  app::ConversionSettings settings;
  settings.OutputLayout = app::OutputLayout::Classic;
  settings.SaveDocLink = 1;
  for (int remove_encryption : {0, 1}) {
    settings.RemoveEncryption = remove_encryption;
    RecordingLog log;
    std::string bytes;
    pim::WriteCalendarBytes(pim::ReadCalendarEntry(db, 200, settings), settings, log, bytes);
    // Without decryption, the Link Documents log line is still written, but its list is empty.
    EXPECT_EQ(log.Text, remove_encryption ? "Item Name:\tSealed\r\nLink Documents :\t1.ndl,\r\n"
                                          : "Item Name:\tSealed\r\nLink Documents :\t\r\n")
        << remove_encryption;
  }
}

TEST_F(CalendarWriterStoreTest, LinksOnlyWhenSavingDocumentLinks) {
  std::string bytes = Write(156);
  EXPECT_EQ(bytes.find(".ndl"), std::string::npos);
  EXPECT_EQ(log_.Text.find("Link Documents"), std::string::npos);
  EXPECT_NE(bytes.find("X-FILENAME=\"data.bin\""), std::string::npos);
}

TEST_F(CalendarWriterStoreTest, FileFormWritesTheSameBytes) {
  // The file name has no bearing on the content, which must equal the fixture exactly.
  std::string path = dir_ / "Weekly review[Sample Sender]0.ics";
  CalendarRecord record = pim::ReadCalendarEntry(db_, 100, settings_);
  EXPECT_TRUE(pim::WriteCalendarFile(record, path, settings_, log_));
  EXPECT_EQ(testing_support::ReadFileBytes(path), ReadFixture("weekly_review.ics"));
  EXPECT_EQ(log_.Errors, 0);
}

TEST_F(CalendarWriterStoreTest, FileThatCannotBeCreatedIsLoggedAndCounted) {
  settings_.SaveDocLink = 1;
  CalendarRecord record = pim::ReadCalendarEntry(db_, 156, settings_);
  EXPECT_FALSE(pim::WriteCalendarFile(record, dir_ / "missing/x.ics", settings_, log_));
  // Nothing else happens: the document is not touched again.
  EXPECT_EQ(log_.Text, "ERROR:Invalid Path. Calendar Entry cannot be dump. \r\n");
  EXPECT_EQ(log_.Errors, 1);
  // TextAtLastError equals the whole log, so the error was counted after its line was written and
  // nothing was logged afterwards.
  EXPECT_EQ(log_.TextAtLastError, log_.Text);
}

TEST_F(CalendarWriterStoreTest, FileWhoseBytesDoNotReachTheDiskIsLoggedAndCounted) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CalendarRecord record = pim::ReadCalendarEntry(db_, 100, settings_);
  EXPECT_FALSE(pim::WriteCalendarFile(record, "/dev/full", settings_, log_));
  // Item Name is logged before the failing write, which shows that writing had begun when the
  // device reported no space.
  EXPECT_EQ(log_.Text,
            "Item Name:\tSample Sender Weekly review\r\n"
            "ERROR:Invalid Path. Calendar Entry cannot be dump. \r\n");
  EXPECT_EQ(log_.Errors, 1);
  // The test also checks that the output device still exists after the failed write.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
