// The mail and calendar accessors read the items of the standard mail
// template, with their defaults when an item is absent.
#include <gtest/gtest.h>

#include <string>

#include "tests/ln/store_fixture.h"

namespace {

using ln_testing::StoreTest;

// Each case splices its item object into a one-document Memo store, reads one accessor through
// `read`, and compares the rendered string with `expected`.
struct AccessorCase {
  const char* items;  // JSON object of items
  // Every accessor result is turned into a string here, so values of any type compare through the
  // single EXPECT_EQ in ReadTheirItem.
  std::string (*read)(const LNDocument& doc);
  const char* expected;
};

// Joins the entries of a multi-valued text with ";", so ["a", "b"] renders "a;b" and an empty list
// renders "".
std::string Text(const LNText& text) { return text.GetText(";").str(); }

// Renders month/day/year hour:minute:second zone with no zero padding, the zone in minutes:
// 2009-03-07T14:05:00-05:00 renders "3/7/2009 14:5:0 -300". A null datetime renders "0/0/0 0:0:0
// 0".
std::string Date(const LNDatetime& d) {
  LNINT m, dd, y, h, mi, s;
  d.GetDate(&m, &dd, &y);
  d.GetTime(&h, &mi, &s);
  return std::to_string(m) + "/" + std::to_string(dd) + "/" + std::to_string(y) + " " +
         std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s) + " " +
         std::to_string(d.GetTimeZone());
}

// Wraps the document in its mail or calendar accessor so each case lambda can reach a getter in
// one expression.
LNMailMessage Mail(const LNDocument& doc) { return LNMailMessage(doc); }
LNCalendarEntry Entry(const LNDocument& doc) { return LNCalendarEntry(doc); }

// StoreTest supplies Open, which builds a store from a description, and Document, which returns
// its document; the parameter supplies the case.
class Accessors : public StoreTest, public ::testing::WithParamInterface<AccessorCase> {};

TEST_P(Accessors, ReadTheirItem) {
  const AccessorCase& c = GetParam();
  // The form is always Memo, and c.items is inserted as raw JSON text, so it must be a complete
  // JSON object.
  Open(std::string(R"j({"documents": [{"form": "Memo", "items": )j") + c.items + "}]}");
  LNDocument doc = Document();
  // Streaming c.items names the failing case, because parameterized cases otherwise show only an
  // index.
  EXPECT_EQ(c.read(doc), c.expected) << c.items;
}

INSTANTIATE_TEST_SUITE_P(
    MailAndCalendar, Accessors,
    ::testing::Values(
        AccessorCase{R"j({"From": ["CN=Ann Lee/O=Corp", "CN=Other/O=Corp"]})j",
                     [](const LNDocument& d) { return Mail(d).GetSender().str(); },
                     "CN=Ann Lee/O=Corp"},
        AccessorCase{R"j({})j", [](const LNDocument& d) { return Mail(d).GetSender().str(); }, ""},
        AccessorCase{R"j({"SendTo": ["a", "b"], "CopyTo": "c", "BlindCopyTo": ["d"]})j",
                     [](const LNDocument& d) {
                       // Indexes 0, 1 and 2 read SendTo, CopyTo and BlindCopyTo. The single text
                       // "c" reads like a one-entry list, and index 3 reads an empty text, which
                       // leaves the trailing "|" in "a;b|c|d|".
                       LNMailMessage m = Mail(d);
                       return Text(m.GetRecipients(0)) + "|" + Text(m.GetRecipients(1)) + "|" +
                              Text(m.GetRecipients(2)) + "|" + Text(m.GetRecipients(3));
                     },
                     "a;b|c|d|"},
        AccessorCase{R"j({"Subject": "Hello"})j",
                     [](const LNDocument& d) { return Text(Mail(d).GetSubject()); }, "Hello"},
        AccessorCase{
            R"j({"PostedDate": {"datetimes": ["2009-03-07T14:05:00-05:00", "2010-01-01"]}})j",
            [](const LNDocument& d) { return Date(Mail(d).GetDateSent()); },
            "3/7/2009 14:5:0 -300"},
        AccessorCase{R"j({})j", [](const LNDocument& d) { return Date(Mail(d).GetDateSent()); },
                     "0/0/0 0:0:0 0"},
        AccessorCase{R"j({"PostedDate": "2009-03-07"})j",
                     [](const LNDocument& d) { return Date(Mail(d).GetDateSent()); },
                     "0/0/0 0:0:0 0"},
        AccessorCase{
            R"j({"Importance": "1"})j",
            [](const LNDocument& d) { return std::to_string(Mail(d).GetMailImportance()); }, "1"},
        AccessorCase{
            R"j({"Importance": "3"})j",
            [](const LNDocument& d) { return std::to_string(Mail(d).GetMailImportance()); }, "3"},
        AccessorCase{
            R"j({})j",
            [](const LNDocument& d) { return std::to_string(Mail(d).GetMailImportance()); }, "2"},
        AccessorCase{
            R"j({"Importance": "urgent"})j",
            [](const LNDocument& d) { return std::to_string(Mail(d).GetMailImportance()); }, "2"},
        AccessorCase{R"j({"Body": {"richtext": ["Line one", "Line two"]}})j",
                     [](const LNDocument& d) {
                       // GetBody fills an out parameter rather than returning the body. GetText
                       // joins the paragraphs with CRLF, so ["Line one", "Line two"] reads "Line
                       // one\r\nLine two".
                       LNRichText body;
                       Mail(d).GetBody(&body);
                       return body.GetText().str();
                     },
                     "Line one\r\nLine two"},
        AccessorCase{R"j({"Categories": ["Work", "Travel"]})j",
                     [](const LNDocument& d) { return Text(d.GetCategories()); }, "Work;Travel"},
        AccessorCase{R"j({"StartDateTime": {"datetime": "2011-03-07T09:00:00+01:00"},
                          "EndDateTime": {"datetimes": ["2011-03-07T10:30:00+01:00", "2011-03-08T10:30:00+01:00"]}})j",
                     [](const LNDocument& d) {
                       // Both ends are moved to zone 0 so the expected text is in UTC: 09:00+01:00
                       // becomes 8:0:0 and 10:30+01:00 becomes 9:30:0. Because the end date reads
                       // 3/7, only the first entry of EndDateTime is used.
                       LNDatetimeRange r = Entry(d).GetDatetimeRange();
                       LNDatetime b = r.GetBegin(), e = r.GetEnd();
                       b.AdjustTimeZone(0);
                       e.AdjustTimeZone(0);
                       return Date(b) + "|" + Date(e);
                     },
                     "3/7/2011 8:0:0 0|3/7/2011 9:30:0 0"},
        AccessorCase{R"j({"Repeats": "1", "OrgConfidential": "0"})j",
                     [](const LNDocument& d) {
                       // Repeats "1" and OrgConfidential "0", both given as text, read as 1 and 0,
                       // which gives "10".
                       LNCalendarEntry e = Entry(d);
                       return std::to_string(e.IsRepeating()) + std::to_string(e.GetIsPrivate());
                     },
                     "10"},
        AccessorCase{R"j({"OrgConfidential": "1"})j",
                     [](const LNDocument& d) {
                       // An absent Repeats reads as not repeating, and OrgConfidential "1" marks
                       // the entry private, which gives "01".
                       LNCalendarEntry e = Entry(d);
                       return std::to_string(e.IsRepeating()) + std::to_string(e.GetIsPrivate());
                     },
                     "01"},
        AccessorCase{R"j({"$Alarm": 1, "$AlarmTime": {"datetime": "2011-03-07T08:45:00+01:00"},
                          "$AlarmOffset": -15, "$AlarmDescription": "Weekly review"})j",
                     [](const LNDocument& d) {
                       // The alarm time keeps its own +01:00 zone, so Date prints 60. The offset
                       // of -15 minutes reads back exactly as stored, independent of the alarm
                       // time.
                       LNCalendarEntry e = Entry(d);
                       return std::to_string(e.GetIsAlarmEnabled()) + "|" +
                              Date(e.GetAlarmDatetime()) + "|" +
                              std::to_string(e.GetAlarmOffsetMinutes()) + "|" +
                              e.GetAlarmDescription().str();
                     },
                     "1|3/7/2011 8:45:0 60|-15|Weekly review"},
        AccessorCase{R"j({"$Alarm": 0})j",
                     [](const LNDocument& d) {
                       // With $Alarm 0 the alarm reads as disabled, and an absent $AlarmOffset
                       // reads as 0.
                       LNCalendarEntry e = Entry(d);
                       return std::to_string(e.GetIsAlarmEnabled()) + "|" +
                              std::to_string(e.GetAlarmOffsetMinutes());
                     },
                     "0|0"},
        AccessorCase{R"j({"AppointmentType": "3"})j",
                     [](const LNDocument& d) { return std::to_string(Entry(d).GetEntryType()); },
                     "3"},
        AccessorCase{R"j({})j",
                     [](const LNDocument& d) { return std::to_string(Entry(d).GetEntryType()); },
                     "0"},
        AccessorCase{R"j({"Subject": "Weekly review", "Body": {"richtext": ["Agenda"]}})j",
                     [](const LNDocument& d) {
                       // The brief description comes from Subject and the detailed one from the
                       // rich-text Body, filled through an out parameter.
                       LNCalendarEntry e = Entry(d);
                       LNRichText description;
                       e.GetDetailedDescription(&description);
                       return e.GetBriefDescription().str() + "|" + description.GetText().str();
                     },
                     "Weekly review|Agenda"},
        AccessorCase{R"j({"Body": "plain"})j",
                     [](const LNDocument& d) {
                       // A Body given as plain text rather than rich text leaves the detailed
                       // description empty instead of copying the text.
                       LNRichText description;
                       Entry(d).GetDetailedDescription(&description);
                       return description.GetText().str();
                     },
                     ""},
        AccessorCase{
            R"j({"RequiredAttendees": ["CN=A/O=X", "CN=B/O=X"], "OptionalAttendees": "CN=C/O=X"})j",
            [](const LNDocument& d) {
              // The required list joins with ";", and the single text of OptionalAttendees reads
              // as a one-entry list.
              LNCalendarEntry e = Entry(d);
              return Text(e.GetRequiredAttendees()) + "|" + Text(e.GetOptionalAttendees());
            },
            "CN=A/O=X;CN=B/O=X|CN=C/O=X"}));

// FromParts takes year, month, day, hour, minute, second, hundredths and a zone in minutes ahead
// of UTC, as the text after AdjustTimeZone(0) shows: 00:30 at +60 becomes 23:30 the day before.
TEST(Datetimes, ZonesTextAndRawForm) {
  LNDatetime d = LNDatetime::FromParts(2011, 3, 7, 0, 30, 5, 50, 60);
  // GetText prints zero-padded MM/DD/YYYY HH:MM:SS in the value's own zone and leaves out the
  // hundredths.
  EXPECT_EQ(d.GetText().str(), "03/07/2011 00:30:05");
  LNINT hundredths = 0;
  // Parts that are not wanted are passed as nullptr; the fourth out parameter receives the
  // hundredths.
  d.GetTime(nullptr, nullptr, nullptr, &hundredths);
  EXPECT_EQ(hundredths, 50);
  ASSERT_EQ(d.AdjustTimeZone(0), LNNOERROR);
  EXPECT_EQ(d.GetText().str(), "03/06/2011 23:30:05");
  // Going from zone 0 to -600 takes ten hours off 23:30, which gives 13:30 on the same day.
  d.AdjustTimeZone(-600);
  EXPECT_EQ(d.GetText().str(), "03/06/2011 13:30:05");
  // A zone of 24*60 = 1440 minutes is refused with LNERR_ITEM_VALUE_DAMAGED.
  EXPECT_EQ(d.AdjustTimeZone(24 * 60), LNERR_ITEM_VALUE_DAMAGED);
  // The raw bytes rebuild a datetime equal to d, zone included.
  auto raw = d.GetRawValue();
  EXPECT_EQ(LNDatetime::FromRawValue(raw.data(), raw.size()), d);

  // Across a year and a leap day.
  LNDatetime leap = LNDatetime::FromParts(2024, 2, 29, 23, 0, 0, 0, -120);
  // 23:00 at -120 is 01:00 UTC on the next day, so February 29 of a leap year rolls into March 1.
  leap.AdjustTimeZone(0);
  EXPECT_EQ(leap.GetText().str(), "03/01/2024 01:00:00");
  LNDatetime year = LNDatetime::FromParts(2011, 1, 1, 0, 0, 0, 0, 0);
  // Moving one minute west of midnight on January 1 crosses the year boundary into 2010.
  year.AdjustTimeZone(-1);
  EXPECT_EQ(year.GetText().str(), "12/31/2010 23:59:00");

  // A date-only value ignores the zone shift, keeps its day, and prints without a time.
  LNDatetime date = LNDatetime::FromDate(1980, 3, 15);
  date.AdjustTimeZone(300);
  EXPECT_EQ(date.GetText().str(), "03/15/1980");
  EXPECT_FALSE(date.HasTime());

  // A default-constructed datetime is null, prints as empty text, and its 8 raw bytes read back as
  // null.
  LNDatetime null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.GetText().str(), "");
  auto zero = null.GetRawValue();
  EXPECT_TRUE(LNDatetime::FromRawValue(zero.data(), 8).IsNull());

  // February 29, 2011 does not exist, so FromParts throws. Below, a raw buffer one byte short of 8
  // throws, and so do 8 bytes that do not form a valid value.
  EXPECT_THROW(LNDatetime::FromParts(2011, 2, 29, 0, 0, 0, 0, 0), LNError);
  EXPECT_THROW(LNDatetime::FromRawValue(raw.data(), 7), LNError);
  unsigned char bad[8] = {0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0x10};
  EXPECT_THROW(LNDatetime::FromRawValue(bad, 8), LNError);
}

TEST(Strings, TranslateKeepsWhatFitsTheBuffer) {
  // With no size limit the text survives the round trip; the two-byte UTF-8 sequence is a single
  // UTF-16 code unit.
  EXPECT_EQ(LNStringTranslate(LNString("K\xC3\xB6ln")), "K\xC3\xB6ln");
  // A 8-byte UTF-16 buffer holds three code units and the terminator.
  EXPECT_EQ(LNStringTranslate(LNString("K\xC3\xB6ln"), 8), "K\xC3\xB6l");
  // A character outside the BMP takes two code units and is never split.
  EXPECT_EQ(LNStringTranslate(LNString("ab\xF0\x9F\x98\x80"), 8), "ab");
  // Ten bytes hold "ab", the surrogate pair and the terminator, so the whole text survives.
  EXPECT_EQ(LNStringTranslate(LNString("ab\xF0\x9F\x98\x80"), 10), "ab\xF0\x9F\x98\x80");
  // A byte that is not valid UTF-8 is replaced in the output rather than dropped, and the text
  // after it is kept.
  EXPECT_EQ(LNStringTranslate(LNString("bad \xFF byte")), "bad \xEF\xBF\xBD byte");
  // A zero-byte buffer has no room even for the terminator, so nothing is kept.
  EXPECT_EQ(LNStringTranslate(LNString("x"), 0), "");
}

}  // namespace
