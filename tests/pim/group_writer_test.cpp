// The group writer: five labelled UTF-16LE lines.
#include "pim/group_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pim/contact_reader.h"
#include "tests/pim/pim_test_support.h"

namespace {

using pim::ContactRecord;
using pim_testing::ReadFixture;
using pim_testing::RecordingLog;

// UTF-16LE of an ASCII text, built byte by byte.
std::string Utf16(const std::string& ascii) {
  // Each byte followed by a zero byte is its UTF-16LE code unit, e.g. "Hi" becomes 'H',0,'i',0;
  // this holds only for ASCII input.
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Calls the in-memory writer directly, so expected bytes can be compared without touching a file.
std::string Bytes(const ContactRecord& record) {
  std::string bytes;
  pim::WriteGroupBytes(record, bytes);
  return bytes;
}

class GroupWriterTest : public pim_testing::FixtureDatabaseTest {};

TEST_F(GroupWriterTest, GroupDocumentToFile) {
  OpenFixture("contacts.json");
  ContactRecord record = pim::ReadContact(db_, 348, settings_);
  std::string path = dir_ / "Team0.txt";
  // The file on disk must match the stored fixture byte for byte, byte-order mark included.
  EXPECT_TRUE(pim::WriteGroupFile(record, path, log_));
  EXPECT_EQ(testing_support::ReadFileBytes(path), ReadFixture("team_group.txt"));
  EXPECT_EQ(log_.Text, "");  // a group writes nothing to the run log
}

TEST(WriteGroupBytes, EmptyFieldsStillGiveFiveLines) {
  ContactRecord record;
  record.ListName = "Team";
  // "\xFF\xFE" is the UTF-16LE byte-order mark. All five labels are written even when their values
  // are empty.
  EXPECT_EQ(Bytes(record), "\xFF\xFE" + Utf16("Group Name:Team\r\nGroup Description:\r\n"
                                              "Group Owner:\r\nGroup Members:\r\nComments:\r\n"));
}

// A value with line breaks keeps to its line: each break is one blank.
TEST(WriteGroupBytes, LineBreaksInAValueDoNotAddLines) {
  ContactRecord record;
  record.ListName = "Team\r\nNorth";
  record.ListDescription = "one\ntwo\rthree";
  // A value that is only "\r\n" becomes a single blank, so the Comments line keeps a trailing
  // space.
  record.Comment = "\r\n";
  EXPECT_EQ(Bytes(record),
            "\xFF\xFE" + Utf16("Group Name:Team North\r\nGroup Description:one two three\r\n"
                               "Group Owner:\r\nGroup Members:\r\nComments: \r\n"));
}

TEST(WriteGroupBytes, NonAsciiNamesAsTheyAre) {
  ContactRecord record;
  record.Members = "J\u00fcrgen;\u674e;\U0001F600";
  std::string bytes = Bytes(record);
  // U+00FC, U+674E and U+1F600 (a surrogate pair) in UTF-16LE.
  std::string members = Utf16("Group Members:J") + std::string("\xFC\x00", 2) + Utf16("rgen;") +
                        "\x4E\x67" + Utf16(";") + std::string("\x3D\xD8\x00\xDE", 4) +
                        Utf16("\r\n");
  // Only the members line is checked, so the test searches for it instead of comparing the whole
  // output.
  EXPECT_NE(bytes.find(members), std::string::npos);
}

TEST(WriteGroupFile, FileThatCannotBeWritten) {
  testing_support::ScratchDir dir;
  ContactRecord record;
  RecordingLog log;
  // A parent directory that does not exist makes the open fail; that gives one logged line and one
  // counted error.
  EXPECT_FALSE(pim::WriteGroupFile(record, dir / "missing/x.txt", log));
  EXPECT_EQ(log.Text, "ERROR:Invalid Path. Group Entry cannot be dump. \r\n");
  EXPECT_EQ(log.Errors, 1);
  // On systems with /dev/full, opening succeeds but every write fails for lack of space. This
  // covers the write-failure path separately from the open failure, and the device must still
  // exist afterwards.
  if (std::filesystem::exists("/dev/full")) {
    RecordingLog full;
    EXPECT_FALSE(pim::WriteGroupFile(record, "/dev/full", full));
    EXPECT_EQ(full.Text, "ERROR:Invalid Path. Group Entry cannot be dump. \r\n");
    EXPECT_EQ(full.Errors, 1);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
}

}  // namespace
