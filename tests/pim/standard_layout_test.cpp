// The standard layout of calendar entries and contacts: content lines
// (escaping, folding), times in UTC and all-day dates, and the properties
// each record gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pim/content_lines_p.h"
#include "pim/group_writer.h"
#include "pim/ics_writer.h"
#include "pim/vcard_writer.h"
#include "tests/pim/pim_test_support.h"

namespace {

using pim_testing::RecordingLog;

// The lines of a file with its folds undone (RFC 5545 section 3.1).
std::vector<std::string> Unfolded(std::string bytes) {
  // Removing every CRLF followed by a space joins each continuation back onto its line; this must
  // happen before splitting, or the pieces of a folded line would come out as separate lines.
  for (size_t at; (at = bytes.find("\r\n ")) != std::string::npos;) bytes.erase(at, 3);
  std::vector<std::string> lines;
  // The split ends each line at the next CRLF, or at the end of the bytes when none is left. A
  // trailing CRLF yields no empty last line: for "A\r\nB\r\n", start reaches the size and the loop
  // stops after "A" and "B".
  for (size_t start = 0, end; start < bytes.size(); start = end + 2) {
    end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

// Matching is on whole lines only, so an expected property never matches as a prefix of a longer
// one.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Each pair is raw text and its escaped form: comma, semicolon and backslash each get a backslash,
// and CRLF, a lone LF and a lone CR each become one literal \n. A control character such as BEL is
// dropped rather than escaped. The ParameterValue checks show that a plain name passes unchanged,
// while a name with a comma is wrapped in double quotes and its own inner quotes are removed.
TEST(ContentLines, EscapingAndParameters) {
  const std::pair<std::string, std::string> texts[] = {
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"one\r\ntwo\nthree\rfour", "one\\ntwo\\nthree\\nfour"},
      {"bell\x07gone", "bellgone"},
  };
  for (const auto& [text, escaped] : texts) EXPECT_EQ(pim::detail::EscapeText(text), escaped);
  EXPECT_EQ(pim::detail::ParameterValue("Ann Lee"), "Ann Lee");
  EXPECT_EQ(pim::detail::ParameterValue("Lee, Ann \"A\""), "\"Lee, Ann A\"");
}

TEST(ContentLines, FoldingAtSeventyFiveOctetsKeepsCharactersWhole) {
  // The 12 octets of "DESCRIPTION:" plus 60 two-byte characters make 132 octets, so at least one
  // fold is needed.
  std::string line = "DESCRIPTION:";
  for (int i = 0; i < 60; ++i) line += "\xC3\xA9";  // 120 octets of two-byte characters
  std::string out;
  pim::detail::AppendFolded(out, line);
  size_t start = 0;
  // Only pieces ended by CRLF are checked, so this relies on the folded output ending with CRLF
  // for its last piece to be checked too.
  for (size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string piece = out.substr(start, end - start);
    EXPECT_LE(piece.size(), 75u);
    // No piece starts inside a character (a continuation byte after the blank).
    const size_t first = start == 0 ? 0 : 1;
    if (piece.size() > first) {
      // In UTF-8, a byte whose top two bits are 10 (masked value 0x80) continues a character, so
      // this byte must not be one.
      EXPECT_NE(static_cast<unsigned char>(piece[first]) & 0xC0, 0x80);
    }
  }
  // Unfolding has to give back exactly the one original line, proving the folds only inserted CRLF
  // plus a blank.
  EXPECT_EQ(Unfolded(out), std::vector<std::string>{line});
}

TEST(StandardCalendar, DatesAndTimes) {
  // The unpadded month/day/year and hour:minute:second fields become the padded basic form with a
  // Z suffix; an empty input gives an empty result.
  EXPECT_EQ(pim::IcsUtcDateTime("3/7/2011 9:5:0"), "20110307T090500Z");
  EXPECT_EQ(pim::IcsUtcDateTime(""), "");
  // As these cases show, with 1 as the second argument the date moves to the following day,
  // crossing the leap day (2/28/2012 gives 20120229) and the year end (12/31/2011 gives 20120101).
  EXPECT_EQ(pim::IcsDate("2/28/2012 0:0:0", 1), "20120229");
  EXPECT_EQ(pim::IcsDate("12/31/2011 23:0:0", 1), "20120101");
  // Negative minutes give a trigger before the start ("-PT"), while positive minutes and zero are
  // written unsigned.
  EXPECT_EQ(pim::AlarmTrigger(-15), "-PT15M");
  EXPECT_EQ(pim::AlarmTrigger(15), "PT15M");
  EXPECT_EQ(pim::AlarmTrigger(0), "PT0M");
  // The head and its style text are dropped, &amp; is decoded, each div and br ends a line, and no
  // trailing newline remains.
  EXPECT_EQ(pim::HtmlAsText(
                "<html><head><style>p{}</style></head><body><div>A &amp; B</div><div>C<br>D</div>"
                "</body></html>"),
            "A & B\nC\nD");
}

class StandardCalendarTest : public ::testing::Test {
 protected:
  // The UTC times are five hours ahead of the local ones, so a case can tell which pair a property
  // was written from. Bob has no address and Eve no name, which tests the ATTENDEE forms without a
  // mailto value and without CN.
  StandardCalendarTest() {
    record_.Subject = "Plan, review; go";
    record_.Unid = "0123456789ABCDEF0123456789ABCDEF";
    record_.StartDateTime = "4/5/2011 19:30:0";
    record_.EndDateTime = "4/5/2011 20:30:0";
    record_.StartLocal = "4/5/2011 14:30:0";
    record_.EndLocal = "4/5/2011 15:30:0";
    record_.LastModifiedUtc = "4/2/2011 14:30:0";
    record_.Organizer = {{"Ann Lee", "ann@example.com"}};
    record_.Required = {{"Bob Roe", ""}};
    record_.Optional = {{"", "eve@example.com"}};
    record_.Body = "line one\r\nline two";
    record_.AlarmEnabled = 1;
    record_.AlarmOffsetMinutes = -30;
  }

  // Returns unfolded lines so that expectations can name whole properties regardless of where the
  // writer folded them.
  std::vector<std::string> Write() {
    std::string bytes;
    pim::WriteCalendarBytes(record_, settings_, log_, bytes);
    return Unfolded(bytes);
  }

  pim::CalendarRecord record_;
  app::ConversionSettings settings_;
  RecordingLog log_;
};

TEST_F(StandardCalendarTest, PropertiesOfAnEntry) {
  // Each case changes the record, lists lines that must appear, and lists lines that must not
  // appear.
  const struct {
    const char* what;
    void (*change)(pim::CalendarRecord&);
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"a meeting",
       [](pim::CalendarRecord&) {},
       {"VERSION:2.0", "UID:0123456789ABCDEF0123456789ABCDEF", "DTSTAMP:20110402T143000Z",
        "DTSTART:20110405T193000Z", "DTEND:20110405T203000Z", "SUMMARY:Plan\\, review\\; go",
        "ORGANIZER;CN=Ann Lee:mailto:ann@example.com",
        "ATTENDEE;CN=Bob Roe;ROLE=REQ-PARTICIPANT:invalid:nomail",
        "ATTENDEE;ROLE=OPT-PARTICIPANT:mailto:eve@example.com", "DESCRIPTION:line one\\nline two",
        "TRIGGER:-PT30M"},
       {"CATEGORIES:NONE", "CLASS:PRIVATE"}},
      {"its own UID wins",
       [](pim::CalendarRecord& r) { r.Uid = "abc@example.com"; },
       {"UID:abc@example.com"},
       {}},
      {"all-day event: dates in its own zone, ending the next day",
       [](pim::CalendarRecord& r) {
         // Entry type 2 is the all-day case: DTSTART comes from StartLocal as a date, DTEND is the
         // next day, and the UTC form (4/4 at 22:00) must not appear.
         r.EntryType = 2;
         r.StartLocal = r.EndLocal = "4/5/2011 0:0:0";
         r.StartDateTime = r.EndDateTime = "4/4/2011 22:0:0";
       },
       {"DTSTART;VALUE=DATE:20110405", "DTEND;VALUE=DATE:20110406"},
       {"DTSTART:20110404T220000Z"}},
      {"repeat dates: the first occurrence is listed too",
       [](pim::CalendarRecord& r) {
         r.RepeatUtc = {"4/5/2011 19:30:0", "4/12/2011 19:30:0", "4/19/2011 19:30:0"};
       },
       {"RDATE:20110405T193000Z,20110412T193000Z,20110419T193000Z"},
       {}},
      {"repeat dates without the start: it leads them, each date once",
       [](pim::CalendarRecord& r) {
         // The start is missing here, so it is put in front, and the repeated 4/12 date is written
         // only once, giving two values.
         r.RepeatUtc = {"4/12/2011 19:30:0", "4/12/2011 19:30:0"};
       },
       {"RDATE:20110405T193000Z,20110412T193000Z"},
       {}},
      {"a repeat that is only the start writes no RDATE",
       [](pim::CalendarRecord& r) { r.RepeatUtc = {"4/5/2011 19:30:0"}; },
       {},
       {"RDATE:20110405T193000Z"}},
      {"all-day repeat dates with the first day",
       [](pim::CalendarRecord& r) {
         r.EntryType = 2;
         r.StartLocal = r.EndLocal = "4/5/2011 0:0:0";
         // All-day repeats are read from RepeatLocal and written as dates.
         r.RepeatLocal = {"4/5/2011 0:0:0", "4/6/2011 0:0:0"};
       },
       {"RDATE;VALUE=DATE:20110405,20110406"},
       {}},
      {"private, with categories",
       [](pim::CalendarRecord& r) {
         r.IsPrivate = 1;
         // The store's semicolon-separated categories become a comma list, so a comma inside one
         // category is escaped.
         r.Categories = "Work;A,B";
       },
       {"CLASS:PRIVATE", "CATEGORIES:Work,A\\,B"},
       {}},
      {"an HTML body as text",
       [](pim::CalendarRecord& r) {
         // With the HTML flag set, the body goes through the HTML-to-text conversion, so &lt; is
         // written as a plain <.
         r.BodyIsHtml = 1;
         r.Body = "<div>x &lt; y</div>";
       },
       {"DESCRIPTION:x < y"},
       {}},
  };
  // The record is saved before each change and restored afterwards, so no case's change carries
  // into the next one.
  for (const auto& c : cases) {
    const pim::CalendarRecord saved = record_;
    c.change(record_);
    const std::vector<std::string> lines = Write();
    for (const std::string& line : c.present)
      EXPECT_TRUE(Has(lines, line)) << c.what << ": " << line;
    for (const std::string& line : c.absent)
      EXPECT_FALSE(Has(lines, line)) << c.what << ": " << line;
    record_ = saved;
  }
  EXPECT_EQ(log_.Errors, 0);
}

pim::ContactRecord SampleContact() {
  pim::ContactRecord r;
  r.Unid = "0123456789ABCDEF0123456789ABCDEF";
  r.FirstName = "J\xC3\xBCrgen";
  r.LastName = "Gro\xC3\x9F";
  r.Title = "Dr.";
  r.CompanyName = "Acme; Inc.";
  r.MailAddress = "j@example.com";
  r.email_5 = "second@example.com";
  r.OfficePhoneNumber = "+41 1";
  r.OfficeStreetAddress = "Line 1\nLine 2";
  r.OfficeCity = "Z\xC3\xBCrich";
  // The expected "ADR;TYPE=WORK,PREF" line shows that kind 2 makes the office address the
  // preferred one.
  r.PrimaryAddressKind = 2;
  r.Birthday = "12/24/1975";
  r.Comment = "Met at the fair, twice.";
  r.Categories = "Friends;Work";
  // The six picture bytes appear as the eight base64 characters of the expected PHOTO line.
  r.Attachments = {notes::AttachmentOfBytes("ContactPhoto", "\x89PNG\r\n")};
  return r;
}

TEST(StandardContact, PropertiesOfACard) {
  pim::ContactRecord r = SampleContact();
  app::ConversionSettings settings;
  RecordingLog log;
  std::string bytes;
  pim::WriteContactBytes(r, settings, log, bytes);
  const std::vector<std::string> lines = Unfolded(bytes);
  for (const std::string line :
       {"VERSION:3.0", "UID:0123456789ABCDEF0123456789ABCDEF", "N:Gro\xC3\x9F;J\xC3\xBCrgen;;Dr.;",
        "FN:Dr. J\xC3\xBCrgen Gro\xC3\x9F", "ORG:Acme\\; Inc.;",
        "EMAIL;TYPE=INTERNET,PREF:j@example.com", "EMAIL;TYPE=INTERNET:second@example.com",
        "TEL;TYPE=WORK,VOICE:+41 1", "ADR;TYPE=WORK,PREF:;;Line 1\\nLine 2;Z\xC3\xBCrich;;;",
        "BDAY:1975-12-24", "NOTE:Met at the fair\\, twice.", "CATEGORIES:Friends,Work",
        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0K"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << bytes;
  for (const std::string& line : lines) {
    // rfind with position 0 tests for a prefix, so no home address line may appear when no home
    // fields are set.
    EXPECT_NE(line.rfind("ADR;TYPE=HOME", 0), 0u) << "an empty address is written";
    EXPECT_EQ(line.find("QUOTED-PRINTABLE"), std::string::npos);
  }
  // Besides the card, the writer logs the item's name and its attachment names, and the whole log
  // text is compared.
  EXPECT_EQ(log.Text, "Item Name:\tJ\xC3\xBCrgen Gro\xC3\x9F\r\nAttachments:\tContactPhoto,\r\n");
}

// vCard 4.0 (RFC 6350) has forms of its own; the groups that list a
// contact join its categories in both versions.
TEST(StandardContact, VersionsAndGroups) {
  const struct {
    int version;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {3,
       {"VERSION:3.0", "CATEGORIES:Friends,Work,Team", "X-ANNIVERSARY:2001-06-30",
        "TEL;TYPE=VOICE,PREF:9"},
       {"KIND:individual"}},
      {4,
       {"VERSION:4.0", "UID:urn:uuid:01234567-89AB-CDEF-0123-456789ABCDEF",
        "EMAIL;PREF=1:j@example.com", "EMAIL:second@example.com", "TEL;TYPE=work,voice:+41 1",
        "TEL;TYPE=voice;PREF=1:9", "ADR;TYPE=work;PREF=1:;;Line 1\\nLine 2;Z\xC3\xBCrich;;;",
        "BDAY:19751224", "ANNIVERSARY:20010630", "CATEGORIES:Friends,Work,Team",
        "PHOTO:data:image/png;base64,iVBORw0K"},
       {"EMAIL;TYPE=INTERNET,PREF:j@example.com", "BDAY:1975-12-24",
        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0K"}},
  };
  // Each version gets a fresh record. Its group names are merged into the categories without
  // repeating Work, giving Friends,Work,Team.
  for (const auto& c : cases) {
    pim::ContactRecord r = SampleContact();
    r.Anniversary = "06/30/2001";
    r.primaryPhoneNumber = "9";
    r.GroupNames = {"Team", "Work"};
    app::ConversionSettings settings;
    // The version decides the forms: 4.0 writes PREF=1, lowercase types, a hyphenated UUID URN,
    // compact dates and a data URI for the picture.
    settings.VcardVersion = static_cast<std::uint8_t>(c.version);
    RecordingLog log;
    std::string bytes;
    pim::WriteContactBytes(r, settings, log, bytes);
    const std::vector<std::string> lines = Unfolded(bytes);
    for (const std::string& line : c.present)
      EXPECT_TRUE(Has(lines, line)) << c.version << ": " << line << "\n" << bytes;
    for (const std::string& line : c.absent)
      EXPECT_FALSE(Has(lines, line)) << c.version << ": " << line;
  }
}

TEST(StandardGroupCard, KindMembersAndName) {
  pim::ContactRecord group;
  group.Unid = "0123456789ABCDEF0123456789ABCDEF";
  group.ListDescription = "Everyone, really";
  group.Comment = "Kept up to date";
  // The member with a UNID is listed by urn:uuid and the one with only an address by mailto. The
  // member with neither is absent from both expected line lists.
  group.GroupMembers = {{"FEDCBA98765432100123456789ABCDEF", {"Ann Lee", "ann@x.example", false}},
                        {"", {"Zed", "Zed@notes.invalid", true}},
                        {"", {"Nobody", "", false}}};
  const struct {
    int version;
    std::vector<std::string> lines;
  } cases[] = {
      {3,
       {"BEGIN:VCARD", "VERSION:3.0", "UID:0123456789ABCDEF0123456789ABCDEF",
        "X-ADDRESSBOOKSERVER-KIND:group", "N:Everyone\\, really;;;;", "FN:Everyone\\, really",
        "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:FEDCBA98765432100123456789ABCDEF",
        "X-ADDRESSBOOKSERVER-MEMBER:mailto:Zed@notes.invalid", "NOTE:Kept up to date",
        "END:VCARD"}},
      {4,
       {"BEGIN:VCARD", "VERSION:4.0", "UID:urn:uuid:01234567-89AB-CDEF-0123-456789ABCDEF",
        "KIND:group", "N:Everyone\\, really;;;;", "FN:Everyone\\, really",
        "MEMBER:urn:uuid:FEDCBA98-7654-3210-0123-456789ABCDEF", "MEMBER:mailto:Zed@notes.invalid",
        "NOTE:Kept up to date", "END:VCARD"}},
  };
  // The whole line list is compared, so order, extra lines and missing lines all fail the case.
  for (const auto& c : cases) {
    std::string bytes;
    pim::WriteGroupCardBytes(group, c.version, bytes);
    EXPECT_EQ(Unfolded(bytes), c.lines) << bytes;
  }
  // The extension is replaced by .vcf, or .vcf is appended when there is none; the dot in the
  // folder name a.b does not count as an extension.
  EXPECT_EQ(pim::GroupCardPath("/out/Groups/Team_3.txt"), "/out/Groups/Team_3.vcf");
  EXPECT_EQ(pim::GroupCardPath("/out/a.b/Team"), "/out/a.b/Team.vcf");
}

}  // namespace
