// Reads the produced iCalendar and vCard files back with independent
// readers (python3-icalendar and python3-vobject, run by Debian's
// /usr/bin/python3 through tests/pim/read_back.py) and checks what they
// extract, and which lines of the system's formats they refuse.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "pim/calendar_reader.h"
#include "pim/combined_files.h"
#include "pim/contact_reader.h"
#include "pim/group_directory.h"
#include "pim/group_writer.h"
#include "pim/ics_writer.h"
#include "pim/vcard_writer.h"
#include "sys/whole_file.h"
#include "tests/pim/pim_test_support.h"

namespace {

using nlohmann::json;

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kReaderMissing = 3;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

// Runs read_back.py on `path`; skips the test when the reader is missing.
json ReadBack(const std::string& kind, const std::string& path) {
  std::string script = std::string(PELLITRANE_SOURCE_DIR) + "/tests/pim/read_back.py";
  std::string command = std::string(kPython) + " " + Quote(script) + " " + kind + " " + Quote(path);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return json();
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << command << " failed with status " << status << "\n" << output;
    return json();
  }
  return json::parse(output);
}

// Skips when Debian's python3 or the reader module is not installed.
bool ReaderAvailable(const std::string& module, std::string& why) {
  if (::access(kPython, X_OK) != 0) {
    why = std::string(kPython) + " is not installed";
    return false;
  }
  std::string command = std::string(kPython) + " -c 'import " + module + "' 2>/dev/null";
  int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "the Python module " + module + " is not installed";
    return false;
  }
  return true;
}

class IndependentReaderTest : public pim_testing::FixtureDatabaseTest {};

TEST_F(IndependentReaderTest, ICalendarReadBack) {
  std::string why;
  if (!ReaderAvailable("icalendar", why)) GTEST_SKIP() << why;
  OpenFixture("calendar.json");
  pim::CalendarRecord record = pim::ReadCalendarEntry(db_, 104, settings_);
  record.Body = "Agenda:\r\n1. Gr\u00fc\u00dfe";
  record.AlarmEnabled = 1;
  record.AlarmOffsetMinutes = -15;
  std::string path = dir_ / "Planning meeting[ann@example.com]1.ics";
  ASSERT_TRUE(pim::WriteCalendarFile(record, path, settings_, log_));

  json got = ReadBack("ics", path);
  ASSERT_TRUE(got.is_object());
  EXPECT_EQ(got["summary"], "Planning meeting");
  EXPECT_EQ(got["start"], "2011-04-05T19:30:00");
  EXPECT_EQ(got["end"], "2011-04-05T20:30:00");
  EXPECT_EQ(got["created"], "2011-04-01T08:00:00");
  EXPECT_EQ(got["description"], "Agenda:\r\n1. Gr\u00fc\u00dfe");
  EXPECT_EQ(got["location"], "Room 1;Building B");
  EXPECT_EQ(got["categories"], json::array({"Work", "Travel"}));
  EXPECT_EQ(got["importance"], "3");
  EXPECT_EQ(got["alarms"], json::parse(R"([{"trigger_seconds": -900, "action": "DISPLAY",
                                            "description": "Reminder"}])"));
  EXPECT_EQ(got["attachments"], json::parse(R"([{"filename": "a.doc", "data": "doc"},
                                                 {"filename": "b.pdf", "data": "%PDF"},
                                                 {"filename": "c.txt", "data": ""}])"));

  // What the reader refuses of the format: the organizer and attendee
  // properties, which carry their names as a parameter and have no value,
  // and the time-zone block, which names a zone without defining it.
  EXPECT_EQ(got["organizer"], nullptr);
  EXPECT_EQ(got["attendees"], json::array());
  ASSERT_EQ(got["refused_lines"].size(), 2u) << got.dump(1);
  EXPECT_EQ(got["refused_lines"][0]["line"], "ORGANIZER;CN=\"ann@example.com\"");
  EXPECT_EQ(got["refused_lines"][1]["line"], "ATTENDEE;CN=\"CN=Bob Roe/O=Corp;CN=Eve Poe/O=Corp\"");
  ASSERT_EQ(got["refused_components"].size(), 1u) << got.dump(1);
  EXPECT_EQ(got["refused_components"][0]["lines"],
            json::array({"BEGIN:VTIMEZONE", "TZID:Greenwich Mean Time", "END:VTIMEZONE"}));
}

TEST_F(IndependentReaderTest, VcardReadBack) {
  std::string why;
  if (!ReaderAvailable("vobject", why)) GTEST_SKIP() << why;
  OpenFixture("contacts.json");
  pim::ContactRecord record = pim::ReadContact(db_, 304, settings_);
  record.LastName = "Smith";
  // The pictures of another contact of the store.
  record.AttachmentNames = "ContactPhoto, ContactPhoto, ";
  record.Attachments = pim::ReadContact(db_, 308, settings_).Attachments;
  std::string path = dir_ / "J\u00fcrgen Smith1.vcf";
  ASSERT_TRUE(pim::WriteContactFile(record, path, settings_, log_));

  json got = ReadBack("vcf", path);
  ASSERT_TRUE(got.is_object());
  EXPECT_EQ(got["n"], json::parse(R"({"family": "Smith", "given": "J\u00fcrgen",
                                      "additional": "K.", "prefix": "Dr.", "suffix": "III"})"));
  EXPECT_EQ(got["fn"], "Dr. J\u00fcrgen K. Smith III");
  EXPECT_EQ(got["org"], json::array({"Acme", "Research"}));
  EXPECT_EQ(got["nickname"], "jks");
  EXPECT_EQ(got["emails"], json::array({"jk@example.com", "second@example.com", "third@example.com",
                                        "fifth@example.com", "fourth@example.com"}));
  json tels = got["tels"];
  ASSERT_EQ(tels.size(), 11u) << got.dump(1);
  EXPECT_EQ(tels[0], json::parse(R"({"type": ["work", "fax"], "singletons": [], "value": "1"})"));
  EXPECT_EQ(tels[6], json::parse(R"({"type": ["cell", "voice"], "singletons": [], "value": "7"})"));
  EXPECT_EQ(tels[9],
            json::parse(R"({"type": ["phone", "pref"], "singletons": [], "value": "10"})"));
  EXPECT_EQ(tels[10],
            json::parse(R"({"type": [], "singletons": ["VOICE", "ASSISTANT"], "value": "11"})"));
  json addresses = got["addresses"];
  ASSERT_EQ(addresses.size(), 3u) << got.dump(1);
  // The carriage return in front of the line feed stays, so the reader
  // sees CR CR LF between the two street lines.
  EXPECT_EQ(addresses[0], json::parse(R"({"type": ["home"], "box": "", "extended": "",
      "street": "Line 1\r\r\nLine 2", "city": "Springfield", "region": "IL", "code": "62701",
      "country": "USA"})"));
  EXPECT_EQ(addresses[1], json::parse(R"({"type": ["work"], "box": "", "extended": "Building 4",
      "street": "1 Main St", "city": "Shelbyville", "region": "IL", "code": "62565",
      "country": "USA"})"));
  EXPECT_EQ(addresses[2], json::parse(R"({"type": ["postal"], "box": "", "extended": "",
      "street": "PO Box 9", "city": "Capital City", "region": "", "code": "00001",
      "country": ""})"));
  EXPECT_EQ(got["title"], "Chemist");
  EXPECT_EQ(got["url"], "https://example.com/jk");
  EXPECT_EQ(got["bday"], "19751224");
  EXPECT_EQ(got["note"], "Met at the fair.\r\r\nCall in spring.");

  // What the reader refuses of the format: the picture's base64 text on
  // the line after "PHOTO;ENCODING=BASE64:" is no property of its own to
  // it, so both pictures read back empty.
  EXPECT_EQ(got["photos"], json::array({"", ""}));
  ASSERT_EQ(got["skipped"].size(), 2u) << got.dump(1);
  EXPECT_NE(got["skipped"][0].get<std::string>().find("R0lGODlhAQABAAAAACw="), std::string::npos);
  EXPECT_NE(got["skipped"][1].get<std::string>().find("c2Vjb25k"), std::string::npos);
}

// The standard layout read strictly: every attendee with a name and an
// address (a placeholder one for those the store gives none), RDATE with
// the first occurrence, and attachments named by FILENAME.
TEST_F(IndependentReaderTest, StandardICalendarNamesEveryoneAndEveryOccurrence) {
  std::string why;
  if (!ReaderAvailable("icalendar", why)) GTEST_SKIP() << why;
  settings_.OutputLayout = app::OutputLayout::Standard;
  OpenFixture("calendar.json");
  pim::CalendarRecord record = pim::ReadCalendarEntry(db_, 104, settings_);
  const std::string path = dir_ / "meeting.ics";
  ASSERT_TRUE(pim::WriteCalendarFile(record, path, settings_, log_));

  json got = ReadBack("ics-standard", path);
  ASSERT_TRUE(got.is_object());
  EXPECT_EQ(got["organizer"],
            json::parse(R"({"cn": "Ann Lee", "address": "mailto:ann@example.com", "role": null})"));
  EXPECT_EQ(got["attendees"], json::parse(R"([
      {"cn": "Bob Roe", "address": "mailto:Bob.Roe@Corp.invalid", "role": "REQ-PARTICIPANT"},
      {"cn": "Eve Poe", "address": "mailto:Eve.Poe@Corp.invalid", "role": "REQ-PARTICIPANT"},
      {"cn": "Carl Dee", "address": "mailto:Carl.Dee@Corp.invalid", "role": "OPT-PARTICIPANT"}])"))
      << got.dump(1);
  ASSERT_FALSE(got["rdates"].empty()) << got.dump(1);
  EXPECT_EQ(got["rdates"][0], got["start"]) << got.dump(1);
  EXPECT_EQ(got["attachments"], json::parse(R"([
      {"filename": "a.doc", "x-filename": "a.doc", "type": "application/msword"},
      {"filename": "b.pdf", "x-filename": "b.pdf", "type": "application/pdf"},
      {"filename": "c.txt", "x-filename": "c.txt", "type": "application/octet-stream"}])"))
      << got.dump(1);
}

// Cards of contacts and groups in both vCard versions, as the folder
// export writes them: each group's card names its members' cards (or
// their addresses), and each member's card names its groups.
TEST_F(IndependentReaderTest, StandardCardsOfContactsAndGroups) {
  std::string why;
  if (!ReaderAvailable("vobject", why)) GTEST_SKIP() << why;
  settings_.OutputLayout = app::OutputLayout::Standard;
  OpenFixture("groups.json");
  const pim::GroupDirectory groups = pim::GroupDirectory::Read(db_, settings_);
  const std::string ann_unid = "6A0B0000000000000000000000000001";
  // The picture's bytes as the reader gives them: Latin-1 text, in JSON.
  const std::string png = "\xC2\x89PNG\r\n\x1a\n";

  struct VersionCase {
    int version;
    std::string version_text, ann_uid, ann_member, eve_member, kind;
  };
  const VersionCase cases[] = {
      {3, "3.0", ann_unid, "urn:uuid:" + ann_unid, "urn:uuid:6A0B0000000000000000000000000003",
       "group"},
      {4, "4.0", "urn:uuid:6A0B0000-0000-0000-0000-000000000001",
       "urn:uuid:6A0B0000-0000-0000-0000-000000000001",
       "urn:uuid:6A0B0000-0000-0000-0000-000000000003", "group"},
  };
  for (const VersionCase& c : cases) {
    settings_.VcardVersion = static_cast<std::uint8_t>(c.version);
    pim::ContactRecord ann = pim::ReadContact(db_, 400, settings_);
    ann.GroupNames = groups.GroupsOf(ann.Unid);
    const std::string ann_path = dir_ / ("Ann" + c.version_text + ".vcf");
    ASSERT_TRUE(pim::WriteContactFile(ann, ann_path, settings_, log_));
    json card = ReadBack("vcf-standard", ann_path);
    ASSERT_TRUE(card.is_object()) << c.version;
    EXPECT_EQ(card["version"], c.version_text);
    EXPECT_EQ(card["uid"], c.ann_uid);
    EXPECT_EQ(card["kind"], nullptr);
    EXPECT_EQ(card["categories"], json::array({"Friends", "Team", "Board"})) << c.version;
    EXPECT_EQ(card["emails"], json::array({"ann@acme.example"}));
    ASSERT_EQ(card["photos"].size(), 1u) << card.dump(1);
    if (c.version == 4) {
      EXPECT_EQ(card["photo_uris"], json::parse(R"([{"type": "image/png",
                                                     "bytes": "89504e470d0a1a0a0000000000000000"}])"))
          << card.dump(1);
    } else {
      EXPECT_EQ(card["photos"][0]["value"].get<std::string>().substr(0, png.size()), png)
          << card.dump(1);
    }

    pim::ContactRecord team = pim::ReadContact(db_, 416, settings_);
    team.GroupMembers = groups.MembersOf(team.Unid);
    const std::string team_path = dir_ / ("Team" + c.version_text + ".vcf");
    ASSERT_TRUE(pim::WriteGroupCardFile(team, team_path, settings_, log_));
    card = ReadBack("vcf-standard", team_path);
    ASSERT_TRUE(card.is_object()) << c.version;
    EXPECT_EQ(card["version"], c.version_text);
    EXPECT_EQ(card["fn"], "Team");
    EXPECT_EQ(card["kind"], c.kind);
    EXPECT_EQ(card["note"], "The project team");
    EXPECT_EQ(card["members"],
              json::array({c.ann_member, c.ann_member.substr(0, c.ann_member.size() - 1) + "2",
                           c.eve_member, "mailto:Zed.Outsider@Acme.invalid",
                           "mailto:outsider@other.example"}))
        << card.dump(1);
  }
  EXPECT_EQ(log_.Errors, 0);
}

// One folder's entries and cards combined: one calendar, every UID once,
// a repeat written once and another entry under a taken UID left out
// with a warning, read back by both readers.
TEST_F(IndependentReaderTest, CombinedFilesReadBack) {
  std::string why;
  if (!ReaderAvailable("icalendar", why) || !ReaderAvailable("vobject", why)) GTEST_SKIP() << why;
  settings_.OutputLayout = app::OutputLayout::Standard;
  pim::CombinedFiles files(dir_ / "Calendar/");
  std::filesystem::create_directories(dir_ / "Calendar");
  const auto entry = [](const char* uid, const char* unid, const char* subject) {
    pim::CalendarRecord record;
    record.Uid = uid;
    record.Unid = unid;
    record.Subject = subject;
    record.StartDateTime = "4/5/2011 19:30:0";
    record.EndDateTime = "4/5/2011 20:30:0";
    record.LastModifiedUtc = "4/1/2011 8:0:0";
    return record;
  };
  const pim::CalendarRecord planning =
      entry("", "AAAA0000BBBB1111CCCC2222DDDD3333", "Planning, phase 1");
  EXPECT_TRUE(files.AddCalendarEntry(planning, settings_, log_));
  EXPECT_TRUE(files.AddCalendarEntry(entry("review-7@example", "", "Review"), settings_, log_));
  // The same entry listed again, then another one with the first's UID.
  EXPECT_TRUE(files.AddCalendarEntry(planning, settings_, log_));
  EXPECT_FALSE(files.AddCalendarEntry(entry("", "AAAA0000BBBB1111CCCC2222DDDD3333", "Changed"),
                                      settings_, log_));
  EXPECT_EQ(log_.Warnings, 1);
  EXPECT_NE(
      log_.Text.find("Written once: the entry with the UID AAAA0000BBBB1111CCCC2222DDDD3333 is in "
                     "Calendar.ics already"),
      std::string::npos);

  pim::ContactRecord ann;
  ann.Unid = "11112222333344445555666677778888";
  ann.FirstName = "Ann";
  ann.LastName = "Lee";
  pim::ContactRecord team;
  team.Unid = "99990000AAAABBBBCCCCDDDDEEEEFFFF";
  team.ListName = "Team";
  team.GroupMembers = {{ann.Unid, {"Ann Lee", "ann@acme.example"}}};
  EXPECT_TRUE(files.AddContact(ann, settings_, log_));
  EXPECT_TRUE(files.AddGroupCard(team, settings_, log_));
  EXPECT_TRUE(files.AddContact(ann, settings_, log_));
  // Until the folder ends, the files are only under their partial names.
  for (const std::string& path : {files.CalendarPath(), files.CardsPath()}) {
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(sys::PartialPath(path))) << path;
  }
  ASSERT_TRUE(files.Write(settings_, log_));
  EXPECT_FALSE(std::filesystem::exists(sys::PartialPath(files.CalendarPath())));
  EXPECT_NE(log_.Text.find("Combined file: Calendar.ics holds 2 entries"), std::string::npos);
  EXPECT_NE(log_.Text.find("Combined file: Calendar.vcf holds 2 entries"), std::string::npos);

  json calendar = ReadBack("ics-all", files.CalendarPath());
  ASSERT_TRUE(calendar.is_object());
  EXPECT_EQ(calendar["calendars"], 1);
  EXPECT_EQ(calendar["uids"],
            json::array({"AAAA0000BBBB1111CCCC2222DDDD3333", "review-7@example"}));
  EXPECT_EQ(calendar["names"], json::array({"Planning, phase 1", "Review"}));
  json cards = ReadBack("vcf-all", files.CardsPath());
  ASSERT_TRUE(cards.is_object());
  EXPECT_EQ(cards["uids"], json::array({ann.Unid, team.Unid}));
  EXPECT_EQ(cards["names"], json::array({"Ann Lee", "Team"}));
  EXPECT_EQ(log_.Errors, 0);
}

// A combined file that cannot be written names itself and counts one error.
TEST_F(IndependentReaderTest, CombinedFileThatCannotBeWritten) {
  settings_.OutputLayout = app::OutputLayout::Standard;
  pim::CombinedFiles files(dir_ / "missing/Contacts/");
  pim::ContactRecord ann;
  ann.Unid = "11112222333344445555666677778888";
  ann.FirstName = "Ann";
  ASSERT_TRUE(files.AddContact(ann, settings_, log_));
  EXPECT_FALSE(files.Write(settings_, log_));
  EXPECT_EQ(log_.Errors, 1);
  EXPECT_NE(log_.TextAtLastError.find(
                "ERROR:Contacts.vcf cannot be written: its 1 entries are not dumped"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(files.CalendarPath()));
}

// A folder left before its end (a stopped run) leaves no file behind, not
// even a partial one.
TEST_F(IndependentReaderTest, CombinedFileOfAFolderLeftBeforeItsEnd) {
  settings_.OutputLayout = app::OutputLayout::Standard;
  std::filesystem::create_directories(dir_ / "Contacts");
  std::string partial;
  {
    pim::CombinedFiles files(dir_ / "Contacts/");
    pim::ContactRecord ann;
    ann.Unid = "11112222333344445555666677778888";
    ann.FirstName = "Ann";
    ASSERT_TRUE(files.AddContact(ann, settings_, log_));
    partial = sys::PartialPath(files.CardsPath());
    ASSERT_TRUE(std::filesystem::exists(partial));
  }
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "Contacts"));
}

}  // namespace
