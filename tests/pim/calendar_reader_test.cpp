// The calendar reader over the entries of tests/pim/fixtures/calendar.json.
#include "pim/calendar_reader.h"

#include <gtest/gtest.h>

#include "tests/pim/pim_test_support.h"

namespace {

using pim::CalendarRecord;
using pim::ReadCalendarEntry;

class CalendarReaderTest : public pim_testing::FixtureDatabaseTest {
 protected:
  void SetUp() override {
    FixtureDatabaseTest::SetUp();
    OpenFixture("calendar.json");
  }
  CalendarRecord Read(NOTEID note_id) { return ReadCalendarEntry(db_, note_id, settings_); }
};

TEST_F(CalendarReaderTest, EntryWithAlarmAndSender) {
  CalendarRecord r = Read(100);
  // Start and end move to GMT; the alarm, created and modified times keep
  // their own zone.
  EXPECT_EQ(r.StartDateTime, "3/7/2011 9:0:0");
  EXPECT_EQ(r.EndDateTime, "3/7/2011 10:0:0");
  EXPECT_EQ(r.AlarmDateTime, "3/7/2011 9:45:0");
  EXPECT_EQ(r.Created, "3/1/2011 10:15:0");
  EXPECT_EQ(r.LastModified, "3/2/2011 11:10:0");
  EXPECT_EQ(r.StartZone, "Z=-1$DO=1$ZX=49$ZN=W. Europe");
  EXPECT_EQ(r.EndZone, "");
  EXPECT_EQ(r.AlarmEnabled, 1);
  EXPECT_EQ(r.AlarmOffsetMinutes, -15);
  EXPECT_EQ(r.AlarmDescription, "Weekly review");
  EXPECT_EQ(r.Subject, "Weekly review");
  EXPECT_EQ(r.From, "Sample Sender");
  EXPECT_EQ(r.Importance, 1);
  EXPECT_EQ(r.Body, "");
  EXPECT_EQ(r.BodyIsHtml, 0);
  EXPECT_EQ(r.AttachmentNames, "");
  EXPECT_EQ(r.DateSent, "0/0/0 0:0:0");  // no PostedDate
  EXPECT_EQ(r.IsRead, 0);
}

TEST_F(CalendarReaderTest, EveryFieldOfARepeatingMeeting) {
  CalendarRecord expected;
  expected.SendTo = "Bob Roe;eve@example.com";
  expected.From = "ann@example.com";
  expected.CopyTo = "Carl Dee";
  expected.BlindCopyTo = "Dan Fox";
  expected.EndDateTime = "4/5/2011 20:30:0";
  expected.AttachmentNames = "a.doc, b.pdf, c.txt, ";
  expected.Attachments = {notes::AttachmentOfBytes("a.doc", "doc"),
                          notes::AttachmentOfBytes("b.pdf", "%PDF"),
                          notes::AttachmentOfBytes("c.txt", "")};
  expected.StartZone = "Z=5$DO=1;ZN=Eastern";
  expected.EndZone = "Z=5$DO=1$ZN=Eastern";
  expected.Location = "Room 1;Building B";
  expected.StartDateTime = "4/5/2011 19:30:0";
  // CalendarDateTime comes before RepeatDates in the note, so it alone is read.
  expected.RepeatDates = "04/05/2011 14:30:00;04/12/2011 14:30:00;04/19/2011 14:30:00;";
  expected.EntryType = 3;
  expected.IsRepeating = 1;
  expected.OptionalAttendees = "CN=Carl Dee/O=Corp";
  expected.RequiredAttendees = "CN=Bob Roe/O=Corp;CN=Eve Poe/O=Corp";
  expected.Body = "First line\r\nSecond line";
  expected.Subject = "Planning meeting";
  expected.Categories = "Work;Travel";
  expected.Created = "4/1/2011 8:0:0";
  expected.LastModified = "4/2/2011 9:30:0";
  expected.DateSent = "2011/3/30 17:4:9";
  expected.Importance = 3;
  expected.IsPrivate = 1;
  expected.Unid = Read(104).Unid;
  EXPECT_EQ(expected.Unid.size(), 32u);
  expected.Organizer = {{"Ann Lee", "ann@example.com"}};
  expected.Required = {{"Bob Roe", "Bob.Roe@Corp.invalid", true},
                       {"Eve Poe", "Eve.Poe@Corp.invalid", true}};
  expected.Optional = {{"Carl Dee", "Carl.Dee@Corp.invalid", true}};
  expected.StartLocal = "4/5/2011 14:30:0";
  expected.EndLocal = "4/5/2011 15:30:0";
  expected.CreatedUtc = "4/1/2011 13:0:0";
  expected.LastModifiedUtc = "4/2/2011 14:30:0";
  expected.RepeatLocal = {"4/5/2011 14:30:0", "4/12/2011 14:30:0", "4/19/2011 14:30:0"};
  expected.RepeatUtc = {"4/5/2011 19:30:0", "4/12/2011 19:30:0", "4/19/2011 19:30:0"};
  EXPECT_EQ(Read(104), expected);
}

TEST_F(CalendarReaderTest, StartAndEndOnlyThroughAStartDateFieldOfTypeDateTime) {
  // "StartDate" is a text field on this form: no start or end at all.
  CalendarRecord no_start = Read(108);
  EXPECT_EQ(no_start.Subject, "No start field");
  EXPECT_EQ(no_start.StartDateTime, "");
  EXPECT_EQ(no_start.EndDateTime, "");

  // "tmpStartDate" counts; the GMT move crosses into the next year.
  CalendarRecord tmp_start = Read(112);
  EXPECT_EQ(tmp_start.StartDateTime, "1/1/2012 1:30:0");
  EXPECT_EQ(tmp_start.EndDateTime, "1/1/2012 2:30:0");
  EXPECT_EQ(tmp_start.StartZone, "");  // not a field of the form
  EXPECT_EQ(tmp_start.EndZone, "Z=2$DO=0");
}

TEST_F(CalendarReaderTest, BodyFallsBackToTextThenHtmlThenRichTextHtml) {
  struct Case {
    NOTEID note;
    std::string body;
    int is_html;
  };
  const Case cases[] = {
      {116, "one;two", 0},                 // a text list
      {120, "<p>Gr\u00fc\u00dfe</p>", 1},  // HTML held as UTF-16
      {124, "<p>Gr\u00fc\u00dfe</p>", 1},  // HTML held in the ANSI code page
      {128, "", 1},                        // an HTML value of 4 bytes or less
  };
  for (const Case& c : cases) {
    CalendarRecord r = Read(c.note);
    EXPECT_EQ(r.Body, c.body) << c.note;
    EXPECT_EQ(r.BodyIsHtml, c.is_html) << c.note;
  }

  // Rich text without any text is rendered as HTML, and the picture is left
  // out: an iCalendar file cannot carry it.
  CalendarRecord picture = Read(132);
  EXPECT_EQ(picture.BodyIsHtml, 1);
  EXPECT_NE(picture.Body.find("<hr"), std::string::npos) << picture.Body;
  EXPECT_EQ(picture.Body.find("<img"), std::string::npos) << picture.Body;
  EXPECT_EQ(picture.Body.find("cid:"), std::string::npos) << picture.Body;
}

TEST_F(CalendarReaderTest, PlaceholderSendToGivesWayToAltSendToOnlyWithoutTranslation) {
  EXPECT_EQ(Read(136).SendTo, "alt@example.com");

  settings_.TranslateAddresses = 1;
  settings_.UseSmtpPattern = 1;
  settings_.SmtpPatternIndex = 2;
  settings_.SmtpDomain = "example.com";
  std::string translated = Read(136).SendTo;
  EXPECT_EQ(translated.find("alt@"), std::string::npos) << translated;
  EXPECT_EQ(translated.rfind("Bob.Roe@example.com", 0), 0u) << translated;
}

TEST_F(CalendarReaderTest, EncryptedEntries) {
  CalendarRecord sealed = Read(140);
  EXPECT_EQ(sealed.IsEncrypted, 1);
  EXPECT_EQ(sealed.Subject, "");
  EXPECT_EQ(sealed.Body, "");
  EXPECT_EQ(sealed.Location, "Vault");

  settings_.RemoveEncryption = 1;
  CalendarRecord opened = Read(140);
  EXPECT_EQ(opened.Subject, "Secret");
  EXPECT_EQ(opened.Body, "Secret body");

  // Without the key the decryption raises: the reading ends there, keeping
  // what came before it.
  CalendarRecord no_key = Read(144);
  EXPECT_EQ(no_key.IsPrivate, 1);
  EXPECT_EQ(no_key.IsEncrypted, 1);
  EXPECT_EQ(no_key.AlarmEnabled, 0);
  EXPECT_EQ(no_key.Created, "");

  settings_.RemoveEncryption = 0;
  CalendarRecord kept_sealed = Read(144);
  EXPECT_EQ(kept_sealed.AlarmEnabled, 1);
  EXPECT_EQ(kept_sealed.AlarmOffsetMinutes, 5);
  EXPECT_EQ(kept_sealed.Subject, "");
}

TEST_F(CalendarReaderTest, DocumentsThatCannotBeReadGiveAnEmptyRecord) {
  EXPECT_EQ(Read(148), CalendarRecord{});    // cannot be opened
  EXPECT_EQ(Read(99999), CalendarRecord{});  // no such note
  // Every item read raises: nothing is read, and the record says why.
  CalendarRecord unreadable = Read(152);
  EXPECT_NE(unreadable.ReadError.find("cannot be read"), std::string::npos) << unreadable.ReadError;
  unreadable.ReadError.clear();
  EXPECT_EQ(unreadable, CalendarRecord{});
}

TEST(CalendarRecord, ResetKeepsOnlyIsRead) {
  CalendarRecord r;
  r.Subject = "s";
  r.Body = "b";
  r.AlarmOffsetMinutes = -15;
  r.Importance = 1;
  r.AlarmEnabled = 1;
  r.IsRead = 1;
  pim::ResetCalendarRecord(r);
  CalendarRecord expected;
  expected.IsRead = 1;
  EXPECT_EQ(r, expected);
}

}  // namespace
