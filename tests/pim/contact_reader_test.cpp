// The contact reader over the people and groups of
// tests/pim/fixtures/contacts.json: driven by the document's form.
#include "pim/contact_reader.h"

#include <gtest/gtest.h>

#include "tests/pim/pim_test_support.h"

namespace {

using pim::ContactRecord;

class ContactReaderTest : public pim_testing::FixtureDatabaseTest {
 protected:
  void SetUp() override {
    FixtureDatabaseTest::SetUp();
    OpenFixture("contacts.json");
  }
  ContactRecord Read(NOTEID note_id) { return pim::ReadContact(db_, note_id, settings_); }
};

TEST_F(ContactReaderTest, PersonFields) {
  ContactRecord r = Read(304);
  EXPECT_EQ(r.FirstName, "J\u00fcrgen");
  EXPECT_EQ(r.LastName, "Smith, Jr");
  EXPECT_EQ(r.FullNameInput, "J\u00fcrgen Smith");
  EXPECT_EQ(r.MailAddress, "jk@example.com");
  EXPECT_EQ(r.MiscPhone2, "fourth@example.com");
  EXPECT_EQ(r.StreetAddress, "Line 1\r\nLine 2");
  EXPECT_EQ(r.PhoneNumber_8, "11");
  EXPECT_EQ(r.Birthday, "12/24/1975");
  EXPECT_EQ(r.Anniversary, "06/09/2001");
  EXPECT_EQ(r.Comment, "Met at the fair.\r\nCall in spring.");  // rich text, as plain text
  EXPECT_EQ(r.PrimaryAddressKind, 1);
  EXPECT_EQ(r.Categories, "Friends;Work");
  EXPECT_EQ(r.Children, "Tim");
  EXPECT_EQ(r.AttachmentNames, "");
  // A person leaves the group fields empty.
  EXPECT_EQ(r.ListName, "");
  EXPECT_EQ(r.Members, "");
  EXPECT_EQ(r.IsRead, 0);
}

TEST_F(ContactReaderTest, AFieldMissingFromTheFormStaysEmpty) {
  ContactRecord r = Read(316);
  EXPECT_EQ(r.FirstName, "Sam");
  EXPECT_EQ(r.LastName, "Short");
  EXPECT_EQ(r.Birthday, "");     // the document has the item, the form no field
  EXPECT_EQ(r.CompanyName, "");  // likewise
  EXPECT_EQ(r.PrimaryAddressKind, 0);
}

TEST_F(ContactReaderTest, TheLaterFormFieldWinsWhenTwoFeedOneRecordField) {
  EXPECT_EQ(Read(320).MailAddress, "two@example.com");  // email_1, then MailAddress
  EXPECT_EQ(Read(324).MailAddress, "one@example.com");  // MailAddress, then email_1
}

TEST_F(ContactReaderTest, PrimaryAddressKind) {
  const std::pair<NOTEID, int> cases[] = {
      {304, 1},  // Home
      {332, 2},  // Business
      {328, 3},  // Other
      {336, 2},  // anything else
      {340, 2},  // the field is on the form, the item is not in the document
      {316, 0},  // the form has no such field
  };
  for (const auto& [note, kind] : cases) EXPECT_EQ(Read(note).PrimaryAddressKind, kind) << note;
}

TEST_F(ContactReaderTest, RichTextCommentWithoutTextFallsBackToTheTextList) {
  EXPECT_EQ(Read(344).Comment, "plain;comment");
}

TEST_F(ContactReaderTest, GroupFields) {
  ContactRecord r = Read(348);
  EXPECT_EQ(r.ListName, "Team");
  EXPECT_EQ(r.ListDescription, "The team");
  EXPECT_EQ(r.ListOwner, "CN=Ann Lee/O=Corp");
  EXPECT_EQ(r.Members, "A;B;C");
  EXPECT_EQ(r.Comment, "Weekly");
  EXPECT_EQ(r.FirstName, "");  // an item the Group form does not have
  EXPECT_EQ(r.PrimaryAddressKind, 0);
}

TEST_F(ContactReaderTest, AttachmentNames) {
  EXPECT_EQ(Read(308).AttachmentNames, "notes.txt, ContactPhoto, ContactPhoto, contactphoto, ");
}

TEST_F(ContactReaderTest, DocumentsThatCannotBeReadGiveAnEmptyRecord) {
  EXPECT_EQ(Read(352), ContactRecord{});
  EXPECT_EQ(Read(99999), ContactRecord{});
  // Every item read raises: nothing is read, and the record says why.
  ContactRecord unreadable = Read(356);
  EXPECT_NE(unreadable.ReadError.find("cannot be read"), std::string::npos) << unreadable.ReadError;
  unreadable.ReadError.clear();
  EXPECT_EQ(unreadable, ContactRecord{});
}

TEST(ContactRecord, ResetKeepsOnlyIsRead) {
  ContactRecord r;
  r.FirstName = "a";
  r.Members = "b";
  r.PrimaryAddressKind = 3;
  r.IsRead = 1;
  pim::ResetContactRecord(r);
  ContactRecord expected;
  expected.IsRead = 1;
  EXPECT_EQ(r, expected);
}

}  // namespace
