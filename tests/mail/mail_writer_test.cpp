/*
 * Tests of the message writer. Each test either opens a JSON fixture store through MailTest's Open
 * and reads a record with ReadMail or ReadTask, or builds a record by hand. It then turns the
 * record into bytes, either in memory with BuildMessageBytes or through a sink: an MBOX file, an
 * EML file or a lambda. Each test checks the bytes, the log text and the error count.
 * MaskRunDetails masks the boundaries and the separator's date so that bytes from different runs
 * can be compared. The log lines show what the writer reports for each item, attachment, link and
 * failed write.
 */
#include "mail/message_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "mail/mail_reader.h"
#include "mail/task_reader.h"
#include "mail/utf8_encoded_word.h"
#include "mime/mime_body.h"
#include "mime/mime_code_base64.h"
#include "tests/mail/mail_fixture.h"

namespace {

using mail_testing::MailTest;
using mail_testing::MaskRunDetails;
using mail_testing::NoteIdOf;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The fixture folder is built from a compile-time macro by literal concatenation, so fixtures are
// found whatever the working directory is.
const std::string kFixtures = PELLITRANE_SOURCE_DIR "/tests/mail/fixtures/";
// This is the boundary as it reads after MaskRunDetails; expected bytes are only compared with it
// after masking.
constexpr const char* kB = "__=_Part_Boundary_NNN_NNNNNN.NNNNNN";

// Counts every occurrence, including overlapping ones, because each search restarts one byte after
// the last hit: Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

// The base64 of `bytes` in lines of 76 characters, each ending in CR LF.
std::string Base64Lines(const std::string& bytes) {
  // The encoder returns one unbroken line, which is then cut into 76-character lines. For example,
  // 58 bytes give 80 base64 characters, which become one line of 76 and one of 4, each ending in
  // CR LF. Empty input gives an empty string.
  std::string one = mime::EncodeBase64Text(bytes);
  std::string lines;
  for (size_t pos = 0; pos < one.size(); pos += 76) lines += one.substr(pos, 76) + "\r\n";
  return lines;
}

// This fixture adds Build on top of MailTest's store, settings_, log_ and scratch dir_.
class WriteMailTest : public MailTest {
 protected:
  // Reads document `n` and builds its message.
  std::string Build(int n) {
    mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(n), settings_);
    std::string bytes;
    // EXPECT rather than ASSERT, so a failed build still returns its bytes (possibly empty) and
    // the test's later checks run and report too.
    EXPECT_TRUE(mail::BuildMessageBytes(record, settings_, log_, mail::kMailNotWrittenLine, bytes));
    return bytes;
  }
};

// The bytes of one small mail, compared with a golden file (boundaries and
// the separator's date masked). PELLITRANE_UPDATE_GOLDEN=1 writes the file.
TEST_F(WriteMailTest, SmallMailMatchesTheGoldenFile) {
  Open(ReadFileBytes(kFixtures + "small_mail.json"));
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  const std::string mbox_path = dir_ / "MboxFile.mbx";
  // The MBOX file must be opened before WriteMessage and closed before its bytes are read back
  // from disk.
  mail::MboxFile mbox;
  ASSERT_TRUE(mbox.Open(mbox_path));
  ASSERT_TRUE(mail::WriteMessage(record, settings_, log_, mail::kMailNotWrittenLine,
                                 mail::MboxSink(&mbox, settings_.AnsiCodePage)));
  ASSERT_TRUE(mbox.Close());
  // Masking happens before both the comparison and the golden write, so the golden file holds the
  // masked form.
  const std::string masked = MaskRunDetails(ReadFileBytes(mbox_path));

  const std::string golden = kFixtures + "small_mail.mbx";
  // When the variable is exactly "1", the golden file is rewritten before the comparison, so that
  // run passes by construction.
  if (const char* update = std::getenv("PELLITRANE_UPDATE_GOLDEN");
      update && std::string(update) == "1")
    WriteFileBytes(golden, masked);
  EXPECT_EQ(masked, ReadFileBytes(golden));
  // Each attachment name in the log is followed by a comma, and each log line ends in CR LF.
  EXPECT_EQ(log_.Text,
            "Item Name:\tAnn Lee <ann@example.com> Grüße aus Köln\r\nAttachments:\tnotes.txt,\r\n");
  EXPECT_EQ(log_.Errors, 0);
}

TEST_F(WriteMailTest, EmptyRecordStillMakesAMessage) {
  // The fixture marks this document as failing to open. The record comes back empty, yet the
  // writer still produces a message.
  Open(R"({"documents": [{"form": "Memo", "fault": "open", "items": {"Body": "cannot open"}}]})");
  std::string bytes = MaskRunDetails(Build(0));
  // With nothing to carry, the message is a single Content-Type header, one empty part and the
  // closing boundary.
  EXPECT_EQ(bytes, std::string("Content-Type: multipart/mixed; boundary=\"") + kB + "\"\r\n\r\n--" +
                       kB + "\r\n\r\n\r\n--" + kB + "--\r\n");
  EXPECT_EQ(log_.Text, "Item Name:\t\r\n");
}

TEST_F(WriteMailTest, DateFieldOnlyForADateTextThatParses) {
  struct Case {
    const char* text;
    const char* date;  // nullptr: no Date field
  };
  // The process runs at UTC+05:30.
  const Case cases[] = {
      {"3/7/2011 13:35:0", "Date: Mon, 7 Mar 2011 13:35:00 +0530\r\n"},
      {"12/31/1999 23:59:59", "Date: Fri, 31 Dec 1999 23:59:59 +0530\r\n"},
      {"2/29/2012 0:0:0", "Date: Wed, 29 Feb 2012 00:00:00 +0530\r\n"},
      {"2/29/2011 0:0:0", nullptr},
      {"13/1/2011 0:0:0", nullptr},
      {"3/7/2011 24:0:0", nullptr},
      {"3/7/2011", nullptr},
      {"3/7/2011 1:2:3 x", nullptr},
      {"not a date", nullptr},
      {"", nullptr},
  };
  // The record below is built by hand with only DateText set, so each case isolates the date
  // parsing.
  Open(R"({"documents": [{"form": "Memo", "items": {"Subject": "s"}}]})");
  for (const Case& c : cases) {
    mail::MailRecord record;
    record.DateText = c.text;
    std::string bytes;
    ASSERT_TRUE(mail::BuildMessageBytes(record, settings_, log_, mail::kMailNotWrittenLine, bytes))
        << c.text;
    // rfind at 0 checks that the Date field is the very first bytes of the message. For example,
    // "3/7/2011 13:35:0" reads month/day/year and pads the seconds, giving "7 Mar 2011 13:35:00".
    // In contrast, 2/29/2011 (not a leap year), month 13, hour 24, a missing time and trailing
    // text all yield no Date field.
    if (c.date)
      EXPECT_EQ(bytes.rfind(c.date, 0), 0u) << c.text << "\n" << bytes;
    else
      EXPECT_EQ(bytes.find("Date:"), std::string::npos) << c.text;
  }
}

TEST_F(WriteMailTest, AttachmentsOfNoBytesAndTooManyBytes) {
  // The fixture lists one empty file, one above the carrying limit, one that fails to detach, and
  // a 58-byte file from seed 1.
  Open(R"({"documents": [{"form": "Memo", "items": {"Subject": "files"}, "attachments": [
    {"name": "empty.txt", "text": ""},
    {"name": "big.bin", "size": 31457280, "seed": 7},
    {"name": "broken.doc", "text": "x", "fault": "detach"},
    {"name": "last.bin", "size": 58, "seed": 1}]}]})");
  std::string bytes = MaskRunDetails(Build(0));
  std::string last;
  // These are the bytes last.bin is expected to hold: byte i is (i*31+1) mod 256, so 1, 32, 63 and
  // so on.
  for (int i = 0; i < 58; ++i) last.push_back(static_cast<char>((i * 31 + 1) % 256));

  // The empty file is a named part without content; the big one and the
  // one that cannot be detached are left out with an error each.
  EXPECT_NE(bytes.find("\r\n--" + std::string(kB) +
                       "\r\nContent-Transfer-Encoding: base64\r\n"
                       "Content-Type: application/octet-stream; name=\"" +
                       mail::MakeUtf8EncodedWord("empty.txt") + "\"\r\n\r\n\r\n--" + kB),
            std::string::npos)
      << bytes;
  EXPECT_EQ(bytes.find(mail::MakeUtf8EncodedWord("big.bin")), std::string::npos);
  EXPECT_EQ(bytes.find(mail::MakeUtf8EncodedWord("broken.doc")), std::string::npos);
  // The last part's base64 lines are followed by one more CR LF and then the closing boundary, so
  // nothing comes after it.
  EXPECT_NE(bytes.find("name=\"" + mail::MakeUtf8EncodedWord("last.bin") + "\"\r\n\r\n" +
                       Base64Lines(last) + "\r\n--" + kB + "--\r\n"),
            std::string::npos)
      << bytes;
  // The size bound shows that none of the large file's bytes slipped into the message.
  EXPECT_LT(bytes.size(), 4096u);
  // Each error line cuts into the Attachments line, and the next name continues on the following
  // line.
  EXPECT_EQ(log_.Text,
            "Item Name:\tfiles\r\n"
            "Attachments:\tempty.txt,"
            "ERROR: big.bin is not dump.\r\n"
            "ERROR: broken.doc is not dump.\r\n"
            "last.bin,\r\n");
  EXPECT_EQ(log_.Errors, 2);
}

// Names from the document never choose a path: the bytes come from the
// store and the message names each file without its folders.
TEST_F(WriteMailTest, AttachmentNamesNeverChooseAPath) {
  Open(R"({"documents": [{"form": "Memo", "items": {"Subject": "names"}, "attachments": [
    {"name": "../../escaped.txt", "text": "one"},
    {"name": "/tmp/absolute.txt", "text": "two"},
    {"name": "dir\\sub\\back.txt", "text": "three"}]}]})");
  // Names are fed in with "..", absolute and backslash folder parts.
  std::string bytes = Build(0);
  // The message carries each name without its path.
  for (const char* name : {"escaped.txt", "absolute.txt", "back.txt"})
    EXPECT_NE(bytes.find("name=\"" + mail::MakeUtf8EncodedWord(name) + "\""), std::string::npos)
        << name;
  // The name as given, with its folders, never appears in the message.
  EXPECT_EQ(bytes.find(mail::MakeUtf8EncodedWord("../../escaped.txt")), std::string::npos);
  // The content still comes through once the backslash folders are dropped from the name.
  EXPECT_NE(bytes.find(Base64Lines("three")), std::string::npos);
  // Nothing is written outside the scratch folder under the given relative name.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "../../escaped.txt"));
  EXPECT_EQ(log_.Errors, 0);
}

TEST_F(WriteMailTest, TwoDocumentLinksGiveTwoNdlParts) {
  Open(R"({"replicaId": "85257A3B:00512E1F", "documents": [
    {"key": "m1", "form": "Memo", "unid": "0123456789ABCDEF0123456789ABCDEF", "items": {"Subject": "target"}},
    {"form": "Memo", "items": {"Subject": "links", "Body": {"richtext": [
      {"doclink": {"document": "m1", "description": "First <one>"}},
      "between",
      {"doclink": {"unid": "FEDCBA9876543210FEDCBA9876543210", "viewUnid": "00000000111111112222222233333333",
                   "replicaId": "11111111:22222222", "description": "Second"}}]}}}]})");
  // Links are only carried when SaveDocLink is set; with the default, no .ndl part and no
  // octet-stream part appear.
  const std::string without_links = Build(1);
  EXPECT_EQ(without_links.find(".ndl"), std::string::npos);
  EXPECT_EQ(Count(without_links, "application/octet-stream"), 0u);

  settings_.SaveDocLink = 1;
  // The log is cleared so that only the second build's lines are compared.
  log_.Clear();
  std::string bytes = Build(1);
  EXPECT_EQ(log_.Text, "Item Name:\tlinks\r\nLink Documents :\t1.ndl,2.ndl,\r\n");
  // The link parts follow the order of the links in the body.
  EXPECT_LT(bytes.find("name=\"" + mail::MakeUtf8EncodedWord("1.ndl") + "\""),
            bytes.find("name=\"" + mail::MakeUtf8EncodedWord("2.ndl") + "\""));
  // Expected NDL for the second link. The replica id's two halves swap: 11111111:22222222 becomes
  // 22222222:11111111. A 32-digit id splits into four 8-digit groups g0..g3 and is written as OF
  // g1:g0-ON g3:g2.
  const std::string second_ndl =
      "<NDL>\r\n<REPLICA 22222222:11111111>\r\n<VIEW OF11111111:00000000-ON33333333:22222222>\r\n"
      "<NOTE OF76543210:FEDCBA98-ON76543210:FEDCBA98>\r\n<REM>Second</REM>\r\n</NDL>";
  size_t second_part = bytes.find("name=\"" + mail::MakeUtf8EncodedWord("2.ndl") + "\"\r\n\r\n");
  ASSERT_NE(second_part, std::string::npos);
  // The part's body starts after the blank line that ends its header, four bytes past the found CR
  // LF CR LF.
  EXPECT_EQ(bytes.substr(bytes.find("\r\n\r\n", second_part) + 4, Base64Lines(second_ndl).size()),
            Base64Lines(second_ndl));
}

TEST_F(WriteMailTest, PicturesTravelInAMultipartRelatedFirstPart) {
  Open(R"({"documents": [{"form": "Memo", "items": {"Subject": "rich", "Body": {"richtext": [
    {"par": ["Look at ", {"text": "the site", "link": "https://example.com/"}]},
    {"table": [[["a"], ["b"]]]},
    {"image": {"format": "png", "base64": "iVBORw0KGgo="}}]}}}]})");
  // The body holds a paragraph with a link, a one-row table and a PNG picture.
  std::string bytes = MaskRunDetails(Build(0));
  const std::string b = kB;
  // After masking, the outer and inner boundaries look alike, so one string b serves for both. The
  // HTML is the first inner part and is sent as 8bit UTF-8.
  const std::string first_part =
      "--" + b + "\r\nContent-Type: multipart/related; boundary=\"" + b +
      "\"; type=\"text/html\"\r\n\r\n"
      "--" +
      b +
      "\r\nContent-Type: text/html; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
      "<html>";
  EXPECT_NE(bytes.find(first_part), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<img src=\"cid:image1.000008FA@pellitrane\""), std::string::npos);
  EXPECT_NE(bytes.find("<table"), std::string::npos);
  EXPECT_NE(bytes.find("<a href=\"https://example.com/\">the site</a>"), std::string::npos);
  // The picture part follows the HTML. Its Content-ID matches the cid in the img tag. The inner
  // closing boundary comes before the outer one.
  const std::string picture_part =
      "</body></html>\r\n\r\n--" + b +
      "\r\nContent-Type: image/png; name=\"image1.png\"\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-ID: <image1.000008FA@pellitrane>\r\nContent-Disposition: inline; "
      "filename=\"image1.png\"\r\n\r\n"
      "iVBORw0KGgo=\r\n\r\n--" +
      b + "--\r\n\r\n--" + b + "--\r\n";
  EXPECT_NE(bytes.find(picture_part), std::string::npos) << bytes;
}

TEST_F(WriteMailTest, ItemDumpIsATextAttachmentThatLeavesTheHeaderAlone) {
  // The items include a From value with an embedded CR LF Bcc line, header-like names, and an item
  // named like a part boundary.
  Open(R"({"documents": [{"form": "Memo", "items": {
    "Subject": "dump", "INetFrom": "ann@example.com",
    "From": "x\r\nBcc: victim@example.com",
    "Date": "Mon, 1 Jan 2001 00:00:00 +0000",
    "Content-Type": "text/plain",
    "--__=_Part_Boundary_001": "--__=_Part_Boundary_001_000000.000000--"}}]})");
  const std::string plain = Build(0);
  // Reading again after setting SaveInternetHeader gives a record whose ItemDump is filled.
  settings_.SaveInternetHeader = 1;
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  std::string bytes;
  ASSERT_TRUE(mail::BuildMessageBytes(record, settings_, log_, mail::kMailNotWrittenLine, bytes));

  // The header is the same field for field; the dump is one more part.
  const auto header = [](const std::string& message) {
    // The header is everything before the first blank line. It is masked because the boundary
    // inside it changes per run.
    return MaskRunDetails(message.substr(0, message.find("\r\n\r\n")));
  };
  EXPECT_EQ(header(bytes), header(plain));
  // The From value's CR LF never starts a Bcc field of its own.
  EXPECT_EQ(Count(bytes, "\r\nBcc:"), 0u);
  const std::string dump_part =
      "Content-Type: text/plain; charset=\"UTF-8\"; name=\"InternetHeaders.txt\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"InternetHeaders.txt\"\r\n\r\n" +
      Base64Lines(record.ItemDump) + "\r\n--";
  EXPECT_NE(bytes.find(dump_part), std::string::npos) << bytes;
  // In the dump, the CR LF inside the From value shows up as two spaces: "From:x  Bcc: ...".
  EXPECT_NE(record.ItemDump.find("From:x  Bcc: victim@example.com\r\n"), std::string::npos)
      << record.ItemDump;
}

TEST_F(WriteMailTest, EmlFileAtTheGivenPath) {
  Open(
      R"({"documents": [{"form": "Memo", "items": {"Subject": "Hello", "INetFrom": "Ann Lee", "Body": "hi"}}]})");
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  // The output name is the Subject followed by the INetFrom value in brackets.
  ASSERT_EQ(mail::OutputName(record), "Hello[Ann Lee]");
  const std::string path = dir_ / (mail::OutputName(record) + "4.eml");
  // A longer older file at the path checks that no old tail survives after the shorter message is
  // written.
  WriteFileBytes(
      path, "an older file of the same name, longer than the message " + std::string(2000, 'x'));
  ASSERT_TRUE(mail::WriteMessage(record, settings_, log_, mail::kMailNotWrittenLine,
                                 mail::EmlFileSink(path)));
  std::string bytes;
  ASSERT_TRUE(mail::BuildMessageBytes(record, settings_, log_, mail::kMailNotWrittenLine, bytes));
  // The file on disk must equal the in-memory build, byte for byte, once masked.
  EXPECT_EQ(MaskRunDetails(ReadFileBytes(path)), MaskRunDetails(bytes));
  EXPECT_EQ(log_.Errors, 0);
}

// A message whose bytes cannot reach the output is logged and counted,
// never passed over.
TEST_F(WriteMailTest, OutputFailuresAreLoggedAndCounted) {
  Open(R"({"documents": [{"form": "Memo", "items": {"Subject": "lost", "Body": "hi"}}]})");
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  // This MBOX file is never opened, so every append to it fails.
  mail::MboxFile closed;
  struct Case {
    const char* what;
    std::string path;
    bool mbox_mode;
    mail::MboxFile* mbox;
  };
  std::vector<Case> cases = {
      {"no such folder", dir_ / "missing/x.eml", false, nullptr},
      {"a folder", dir_.Path(), false, nullptr},
      {"no MBOX file", dir_ / "MboxFile.mbx", true, nullptr},
      {"MBOX file not open", dir_ / "MboxFile.mbx", true, &closed},
  };
  // The disk-full case runs only where /dev/full exists.
  if (std::filesystem::exists("/dev/full"))
    cases.push_back({"disk full", "/dev/full", false, nullptr});
  for (const Case& c : cases) {
    log_.Clear();
    // Both sink kinds share the MessageSink type, so each case picks one at run time.
    const mail::MessageSink sink =
        c.mbox_mode ? mail::MboxSink(c.mbox, settings_.AnsiCodePage) : mail::EmlFileSink(c.path);
    EXPECT_FALSE(mail::WriteMessage(record, settings_, log_, mail::kMailNotWrittenLine, sink))
        << c.what;
    // On any failure, the log gets the "not written" line passed in, and exactly one error is
    // counted.
    EXPECT_EQ(log_.Text, "Item Name:\tlost\r\nERROR:Mail Entry is Not Dump \r\n") << c.what;
    EXPECT_EQ(log_.Errors, 1) << c.what;
  }
  // Writing to a missing folder never creates that folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(WriteMailTest, TwoMailsInOneMboxWithFromLinesQuoted) {
  // The first body holds a "From " line and an already quoted ">From " line; the second body
  // starts with "From ".
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "one", "Body": "From here\r\n>From there"}},
    {"form": "Memo", "items": {"Subject": "two", "Body": "From the start"}}]})");
  const std::string path = dir_ / "MboxFile.mbx";
  mail::MboxFile mbox;
  ASSERT_TRUE(mbox.Open(path));
  for (int i = 0; i < 2; ++i) {
    mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(i), settings_);
    ASSERT_TRUE(mail::WriteMessage(record, settings_, log_, mail::kMailNotWrittenLine,
                                   mail::MboxSink(&mbox, settings_.AnsiCodePage)));
  }
  ASSERT_TRUE(mbox.Close());
  std::string bytes = MaskRunDetails(ReadFileBytes(path));
  // The separator, with its masked date, starts the file, and the message follows at once with its
  // Date field.
  EXPECT_EQ(bytes.rfind("From - <date>\r\nDate: ", 0), 0u);
  // The second separator follows the first message's closing boundary line.
  EXPECT_NE(bytes.find(std::string("--") + kB + "--\r\nFrom - <date>\r\nDate: "),
            std::string::npos);
  // The only line that starts with "From " after a line break is the second separator; every body
  // "From " line is quoted.
  EXPECT_EQ(Count(bytes, "\nFrom "), 1u);
  // Quoting in mboxrd style adds one ">" even to lines that are already quoted.
  EXPECT_NE(bytes.find("\r\n>From here\r\n>>From there\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\r\n>From the start\r\n"), std::string::npos) << bytes;
}

class WriteTaskTest : public MailTest {};

TEST_F(WriteTaskTest, TaskWithoutSubjectIsWritten) {
  Open(
      R"({"documents": [{"form": "Task", "items": {"From": "CN=Ann Lee/O=Corp", "Body": {"richtext": ["Do it"]},
    "StartDate": {"datetime": "2015-03-07"}}, "attachments": [{"name": "a.txt", "text": "abc"}]}]})");
  mail::TaskRecord task = mail::ReadTask(db_, NoteIdOf(0), settings_);
  const std::string path = dir_ / "[Ann Lee]0_task.eml";
  ASSERT_TRUE(mail::WriteMessage(task, settings_, log_, mail::kTaskNotWrittenLine,
                                 mail::EmlFileSink(path)));
  std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.find("Subject:"), std::string::npos);
  // The From field carries only the common name taken from "CN=Ann Lee/O=Corp", as a UTF-8 encoded
  // word, and Content-Type follows right after it.
  EXPECT_NE(bytes.find("\r\nFrom: " + mail::MakeUtf8EncodedWord("Ann Lee") +
                       "\r\nContent-Type: multipart/mixed"),
            std::string::npos)
      << bytes;
  // Rich text holding only text becomes a plain UTF-8 part.
  EXPECT_NE(bytes.find("Content-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: "
                       "8bit\r\n\r\nDo it\r\n"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find(Base64Lines("abc")), std::string::npos);
  EXPECT_EQ(bytes.find("2015"), std::string::npos);  // the task's dates are not written
  // With no Subject, the Item Name is the common name followed by a trailing space.
  EXPECT_EQ(log_.Text, "Item Name:\tAnn Lee \r\nAttachments:\ta.txt,\r\n");

  log_.Clear();
  mail::MboxFile closed;
  // The same task written to an unopened MBOX file fails after its attachments are logged, and the
  // task's own "not written" line is added.
  EXPECT_FALSE(mail::WriteMessage(task, settings_, log_, mail::kTaskNotWrittenLine,
                                  mail::MboxSink(&closed, settings_.AnsiCodePage)));
  EXPECT_EQ(log_.Text,
            "Item Name:\tAnn Lee \r\nAttachments:\ta.txt,\r\nERROR:Task Entry is Not Dump \r\n");
  EXPECT_EQ(log_.Errors, 1);
}

// ---- Records built by hand: the writer needs no store ----

// A file's bytes that say how often they were asked for, or fail.
class CountingSource : public notes::AttachmentSource {
 public:
  explicit CountingSource(std::string bytes, bool readable = true)
      : bytes_(std::move(bytes)), readable_(readable) {}
  // Every call is counted, including refused ones. The fetch fails when the source is unreadable
  // or its bytes reach the limit, and equal to the limit counts as too many.
  bool Fetch(std::uint64_t limit, std::string& bytes) const override {
    ++fetches;
    if (!readable_ || bytes_.size() >= limit) return false;
    bytes = bytes_;
    return true;
  }
  // Mutable, so the const Fetch can count calls.
  mutable int fetches = 0;

 private:
  std::string bytes_;
  bool readable_;
};

// The declared Size is set apart from the source's real bytes, so a small source can claim any
// size.
notes::Attachment FileOf(std::string name, std::uint64_t size,
                         std::shared_ptr<CountingSource> source) {
  notes::Attachment file;
  file.Name = std::move(name);
  file.Size = size;
  file.Source = std::move(source);
  return file;
}

// A file the message cannot carry is refused by its size before a byte of
// it is fetched; one whose bytes cannot be had is named on an error line.
// Both count an error, and the message still carries the others.
TEST(WriteMessageFromRecord, FilesThatCannotBeCarried) {
  auto small = std::make_shared<CountingSource>("abc");
  auto huge = std::make_shared<CountingSource>("pretends to be 30 MB");
  auto lost = std::make_shared<CountingSource>("", false);
  mail::MailRecord record;
  record.Subject = "files";
  // huge.bin claims exactly kMaxContentBytes, while its source holds only a few bytes. b.txt is
  // built from bytes directly, with no counting source.
  record.Attachments = {FileOf("a.txt", 3, small), FileOf("huge.bin", mime::kMaxContentBytes, huge),
                        FileOf("gone.doc", 10, lost), notes::AttachmentOfBytes("b.txt", "xyz")};
  app::ConversionSettings settings;
  // OutputLayout is set explicitly here; the link test below covers both layouts.
  settings.OutputLayout = app::OutputLayout::Classic;
  mail_testing::RecordingLog log;
  std::string bytes;
  ASSERT_TRUE(mail::BuildMessageBytes(record, settings, log, mail::kMailNotWrittenLine, bytes));
  EXPECT_EQ(log.Text,
            "Item Name:\tfiles\r\nAttachments:\ta.txt,ERROR: huge.bin is not dump.\r\n"
            "ERROR: gone.doc is not dump.\r\nb.txt,\r\n");
  EXPECT_EQ(log.Errors, 2);
  // Zero fetches shows that huge.bin was refused by its declared size alone. small, being fetched
  // once, shows that no file is read twice.
  EXPECT_EQ(huge->fetches, 0);
  EXPECT_EQ(small->fetches, 1);
  EXPECT_NE(bytes.find(Base64Lines("abc")), std::string::npos);
  EXPECT_NE(bytes.find(Base64Lines("xyz")), std::string::npos);
  EXPECT_EQ(bytes.find(mail::MakeUtf8EncodedWord("huge.bin")), std::string::npos);
}

// A link list that broke off gives the links read before the break; the
// reader reports the break, and the message is written all the same, in
// either layout.
TEST(WriteMessageFromRecord, BrokenLinkListsNeverStopTheMessage) {
  notes::DocumentLink link;
  link.Description = "Budget";
  struct Case {
    const char* what;
    notes::DocumentLinks links;
    bool written;
    const char* log;
  };
  // Each case sets DocumentLinks' three fields, as the case names describe. A break after one link
  // still yields that link's part, and no case stops the message.
  const Case cases[] = {
      {"whole", {true, {link}, false}, true, "Item Name:\t\r\nLink Documents :\t1.ndl,\r\n"},
      {"listed, none found", {true, {}, false}, true, "Item Name:\t\r\nLink Documents :\t\r\n"},
      {"broken after one",
       {true, {link}, true},
       true,
       "Item Name:\t\r\nLink Documents :\t1.ndl,\r\n"},
      {"not readable at all", {false, {}, true}, true, "Item Name:\t\r\n"},
      {"none", {}, true, "Item Name:\t\r\n"},
  };
  app::ConversionSettings settings;
  // Both layouts must log and write alike.
  for (const app::OutputLayout layout : {app::OutputLayout::Classic, app::OutputLayout::Standard}) {
    settings.OutputLayout = layout;
    SCOPED_TRACE(layout == app::OutputLayout::Classic ? "classic" : "standard");
    for (const Case& c : cases) {
      mail::TaskRecord record;
      record.DocumentLinks = c.links;
      mail_testing::RecordingLog log;
      std::string written;
      // The lambda sink stores the message and reports success, so no file is involved.
      const bool ok = mail::WriteMessage(record, settings, log, mail::kTaskNotWrittenLine,
                                         [&written](std::string_view message) {
                                           written = message;
                                           return true;
                                         });
      EXPECT_EQ(ok, c.written) << c.what;
      EXPECT_EQ(log.Text, c.log) << c.what;
      // Since every case is written, no case counts an error.
      EXPECT_EQ(log.Errors, c.written ? 0 : 1) << c.what;
      EXPECT_EQ(written.empty(), !c.written) << c.what;
      // When links were read, the first link's NDL text appears base64-encoded in the message.
      if (c.written && !c.links.Links.empty()) {
        EXPECT_NE(written.find(Base64Lines(notes::MakeNdlText(link, settings.AnsiCodePage))),
                  std::string::npos);
      }
    }
  }
}

}  // namespace
