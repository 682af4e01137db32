// The vCard writer: the exact bytes of the file, its run-log lines, the
// embedded pictures, and output failures.
#include "pim/vcard_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pim/contact_reader.h"
#include "tests/pim/pim_test_support.h"

namespace {

using pim::ContactRecord;
using pim_testing::ReadFixture;
using pim_testing::RecordingLog;

std::string Write(const ContactRecord& record) {
  app::ConversionSettings settings;
  settings.OutputLayout = app::OutputLayout::Classic;
  RecordingLog log;
  std::string bytes;
  pim::WriteContactBytes(record, settings, log, bytes);
  return bytes;
}

const std::string kEmptyAddresses =
    "ADR;TYPE=home;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:;;;;;;\r\n"
    "ADR;TYPE=work;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:;;;;;;\r\n"
    "ADR;TYPE=postal;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:;;;;;;\r\n";

TEST(VcardDate, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"03/15/1980", "19800315"},
      {"12/24/1975", "19751224"},
      {"3/5/1980", "198035"},  // no padding is added
      {"1980", ""},            // no "/"
      {"", ""},
      {"15/1980", "198015"},
      {"03/15/1980 10:00:00", "1980 10:00:000315"},  // the text after the last "/" comes first
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(pim::VcardDate(text), expected) << text;
}

TEST(VcardQuotedPrintable, OnlyLineFeedsChange) {
  const std::pair<std::string, std::string> cases[] = {
      {"one line", "one line"},
      {"a\nb", "a=0D=0A=\nb"},
      {"a\r\nb", "a\r=0D=0A=\nb"},           // the carriage return stays in front
      {"a=b \xC3\xBC\r", "a=b \xC3\xBC\r"},  // "=", non-ASCII and CR stay as they are
      {"\n\n", "=0D=0A=\n=0D=0A=\n"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(pim::VcardQuotedPrintable(text), expected) << text;
}

TEST(WriteContactBytes, WithoutFirstAndLastNameNoNameLines) {
  ContactRecord record;
  record.Title = "Dr.";
  record.MiddleInitial = "K.";
  EXPECT_EQ(Write(record), "BEGIN:VCARD\r\n" + kEmptyAddresses + "END:VCARD\r\n");
}

TEST(WriteContactBytes, CommaInTheLastNameSplitsTheNameComponent) {
  ContactRecord record;
  record.LastName = "Smith, Jr";
  EXPECT_EQ(Write(record),
            "BEGIN:VCARD\r\nN;CHARSET=utf-8:Smith; Jr;;;;\r\n"
            "FN;CHARSET=utf-8:Smith, Jr \r\n" +
                kEmptyAddresses + "END:VCARD\r\n");
}

TEST(WriteContactBytes, DatesWithoutSlashGiveAnEmptyValue) {
  ContactRecord record;
  record.Birthday = "Christmas";
  record.Anniversary = "6/9/2001";
  std::string bytes = Write(record);
  EXPECT_NE(bytes.find("\r\nBDAY:\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\nX-MS-ANNIVERSARY:200169\r\n"), std::string::npos) << bytes;
}

TEST(WriteContactBytes, ALineFeedNeverStartsANewProperty) {
  ContactRecord record;
  record.FirstName = "A\nB";
  record.City = "Spring\nfield";
  record.CellPhoneNumber = "555\n0100";
  std::string bytes = Write(record);
  EXPECT_NE(bytes.find("\r\nN;CHARSET=utf-8:;A\\nB;;;\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\nFN;CHARSET=utf-8:A\\nB \r\n"), std::string::npos) << bytes;
  // The address property is quoted-printable as a whole.
  EXPECT_NE(bytes.find(":;;;Spring=0D=0A=\nfield;;;\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\nTEL;TYPE=cell,voice:555\\n0100\r\n"), std::string::npos) << bytes;
}

TEST(WriteContactBytes, TelephoneAndDatesInTheAnsiCodePage) {
  ContactRecord record;
  record.FirstName = "J\u00fcrgen";
  record.PhoneNumber = "\u00fc \u674e";
  std::string bytes = Write(record);
  EXPECT_NE(bytes.find("N;CHARSET=utf-8:;J\u00fcrgen;;;\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("TEL;TYPE=home,voice:\xFC ?\r\n"), std::string::npos);
}

// Only attached files named "ContactPhoto" are fetched and embedded; a
// picture whose bytes cannot be had is named on an error line and counted.
TEST(WriteContactBytes, PhotosFromTheRecord) {
  ContactRecord record;
  notes::Attachment other;  // a file without bytes: fetching it would fail
  other.Name = "notes.txt";
  notes::Attachment lost;
  lost.Name = "ContactPhoto";
  record.Attachments = {other, notes::AttachmentOfBytes("ContactPhoto", "GIF89a"), lost};
  app::ConversionSettings settings;
  settings.OutputLayout = app::OutputLayout::Classic;
  RecordingLog log;
  std::string bytes;
  pim::WriteContactBytes(record, settings, log, bytes);
  EXPECT_EQ(bytes, "BEGIN:VCARD\r\n" + kEmptyAddresses +
                       "PHOTO;ENCODING=BASE64:\r\nR0lGODlh\r\n\r\nEND:VCARD\r\n");
  EXPECT_EQ(log.Text,
            "Item Name:\t\r\nAttachments:\tContactPhoto,ERROR: ContactPhoto is not dump.\r\n\r\n");
  EXPECT_EQ(log.Errors, 1);
}

class ContactWriterStoreTest : public pim_testing::FixtureDatabaseTest {
 protected:
  void SetUp() override {
    FixtureDatabaseTest::SetUp();
    OpenFixture("contacts.json");
  }
  std::string Write(NOTEID note_id) {
    ContactRecord record = pim::ReadContact(db_, note_id, settings_);
    std::string bytes;
    pim::WriteContactBytes(record, settings_, log_, bytes);
    return bytes;
  }
};

TEST_F(ContactWriterStoreTest, SampleContactByteForByte) {
  EXPECT_EQ(Write(300), ReadFixture("sample_contact.vcf"));
  EXPECT_EQ(log_.Text, "Item Name:\tAlex Sample\r\n");
}

TEST_F(ContactWriterStoreTest, EveryPropertyInItsOrder) {
  EXPECT_EQ(Write(304),
            "BEGIN:VCARD\r\n"
            "N;CHARSET=utf-8:Smith; Jr;J\u00fcrgen;K.;Dr.;III\r\n"
            "FN;CHARSET=utf-8:Dr. J\u00fcrgen K. Smith, Jr III\r\n"
            "ORG;CHARSET=utf-8:Acme;Research\r\n"
            "NICKNAME;CHARSET=utf-8:jks\r\n"
            "EMAIL;CHARSET=utf-8:jk@example.com\r\n"
            "EMAIL;CHARSET=utf-8:second@example.com\r\n"
            "EMAIL;CHARSET=utf-8:third@example.com\r\n"
            "EMAIL;CHARSET=utf-8:fifth@example.com\r\n"
            "EMAIL;CHARSET=utf-8:fourth@example.com\r\n"
            "ADR;TYPE=home;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:;;Line 1\r=0D=0A=\n"
            "Line 2;Springfield;IL;62701;USA\r\n"
            "ADR;TYPE=work;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:;Building 4;1 Main St;"
            "Shelbyville;IL;62565;USA\r\n"
            "ADR;TYPE=postal;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:;;PO Box 9;Capital City;;"
            "00001;\r\n"
            "TEL;TYPE=work,fax:1\r\n"
            "TEL;TYPE=work,voice:2\r\n"
            "TEL;TYPE=work,voice:3\r\n"
            "TEL;TYPE=home,fax:4\r\n"
            "TEL;TYPE=home,voice:5\r\n"
            "TEL;TYPE=home,voice:6\r\n"
            "TEL;TYPE=cell,voice:7\r\n"
            "TEL;TYPE=msg:8\r\n"
            "TEL;TYPE=pager:9\r\n"
            "TEL;TYPE=phone,pref:10\r\n"
            "TEL;VOICE;ASSISTANT:11\r\n"
            "TITLE;CHARSET=utf-8:Chemist\r\n"
            "URL;WORK;CHARSET=utf-8:https://example.com/jk\r\n"
            "X-MS-ASSISTANT;CHARSET=utf-8:Ann\r\n"
            "X-MS-MANAGER;CHARSET=utf-8:Bob\r\n"
            "X-MS-SPOUSE;CHARSET=utf-8:Eve\r\n"
            "X-MS-IMADDRESS;CHARSET=utf-8:jk/Acme\r\n"
            "BDAY:19751224\r\n"
            "X-MS-ANNIVERSARY:20010609\r\n"
            "NOTE;CHARSET=utf-8;ENCODING=QUOTED-PRINTABLE:Met at the fair.\r=0D=0A=\n"
            "Call in spring.\r\n"
            "END:VCARD\r\n");
  EXPECT_EQ(log_.Text, "Item Name:\tJ\u00fcrgen K. Smith, Jr\r\n");
}

TEST_F(ContactWriterStoreTest, EachContactPhotoBecomesAPhotoProperty) {
  std::string bytes = Write(308);
  EXPECT_EQ(bytes,
            "BEGIN:VCARD\r\n"
            "N;CHARSET=utf-8:Picture;Pat;;;\r\n"
            "FN;CHARSET=utf-8:Pat Picture \r\n" +
                kEmptyAddresses +
                "PHOTO;ENCODING=BASE64:\r\nR0lGODlhAQABAAAAACw=\r\n\r\n"
                "PHOTO;ENCODING=BASE64:\r\nc2Vjb25k\r\n\r\n"
                "END:VCARD\r\n");
  // Other attachments are neither embedded nor named in the log.
  EXPECT_EQ(log_.Text, "Item Name:\tPat Picture\r\nAttachments:\tContactPhoto,ContactPhoto,\r\n");
  EXPECT_EQ(log_.Errors, 0);
}

TEST_F(ContactWriterStoreTest, APictureThatCannotBeDetachedIsLoggedAndCounted) {
  std::string bytes = Write(312);
  EXPECT_EQ(bytes.find("PHOTO"), std::string::npos);
  EXPECT_EQ(log_.Text,
            "Item Name:\tBea \r\nAttachments:\tERROR: ContactPhoto is not dump.\r\n\r\n");
  EXPECT_EQ(log_.Errors, 1);
}

TEST_F(ContactWriterStoreTest, FileForm) {
  ContactRecord record = pim::ReadContact(db_, 300, settings_);
  std::string path = dir_ / "Alex Sample0.vcf";
  EXPECT_TRUE(pim::WriteContactFile(record, path, settings_, log_));
  EXPECT_EQ(testing_support::ReadFileBytes(path), ReadFixture("sample_contact.vcf"));

  RecordingLog failed;
  EXPECT_FALSE(pim::WriteContactFile(record, dir_ / "missing/x.vcf", settings_, failed));
  EXPECT_EQ(failed.Text, "ERROR:Invalid Path. Contact Entry cannot be dump. \r\n");
  EXPECT_EQ(failed.Errors, 1);

  if (std::filesystem::exists("/dev/full")) {
    RecordingLog full;
    EXPECT_FALSE(pim::WriteContactFile(record, "/dev/full", settings_, full));
    EXPECT_EQ(full.Text,
              "Item Name:\tAlex Sample\r\nERROR:Invalid Path. Contact Entry cannot be dump. \r\n");
    EXPECT_EQ(full.Errors, 1);
  }
}

}  // namespace
