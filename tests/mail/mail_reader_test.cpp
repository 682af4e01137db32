/*
 * Tests the readers that turn a store's documents into mail and task records. Each test builds a
 * store from a JSON description through MailTest::Open and reads documents by the IDs NoteIdOf
 * gives them in description order, so a case's index must match its document's position. Several
 * tests change settings_ between reads of the same document, so what each read sees depends on the
 * order of those steps. The last two tests check clearing records and OutputName without any
 * store.
 */
#include "mail/mail_reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mail/note_reading.h"
#include "mail/task_reader.h"
#include "tests/mail/mail_fixture.h"

namespace {

using mail_testing::MailTest;
using mail_testing::NoteIdOf;

// Adds nothing to MailTest; it only groups the ReadMail tests under one suite name.
class ReadMailTest : public MailTest {};

// AltSendTo stands in for To only when translation is off and INetSendTo is missing or holds
// nothing but "." or blanks (even a list of all "."). In a mixed list each "." entry falls back to
// the common name of its SendTo entry on its own.
TEST_F(ReadMailTest, ToFallsBackToAltSendToOnlyWithoutTranslation) {
  struct Case {
    // The raw text is spliced into the JSON, so strings need their quotes, as in R"(".")".
    const char* inet_send_to;  // JSON value, or nullptr for no item
    bool alt_send_to;
    const char* to;
  };
  const std::string alt = "alt@example.com;eve@example.com";
  // Case i becomes the document with ID NoteIdOf(i), because the loop below appends the documents
  // in array order.
  const Case cases[] = {
      {R"(".")", true, alt.c_str()},
      {R"(";")", true, alt.c_str()},
      {R"("  ")", true, alt.c_str()},
      {R"([".", "."])", true, alt.c_str()},
      {nullptr, true, alt.c_str()},
      // "." alone and no AltSendTo: the common names of the Notes names.
      {R"(".")", false, "Bob Roe;Eve Poe"},
      {R"("bob@example.com")", true, "bob@example.com"},
      {R"([".", "eve@example.com"])", true, "Bob Roe;eve@example.com"},
  };
  std::string documents;
  for (const Case& c : cases) {
    // Adds a comma before every document except the first, so the joined text is a valid JSON
    // array.
    if (!documents.empty()) documents += ",";
    documents +=
        R"({"form": "Memo", "items": {"Subject": "s", "SendTo": ["CN=Bob Roe/O=Corp", "CN=Eve Poe/O=Corp"])";
    // A null pointer leaves the item out entirely, which is different from an empty or "." value.
    if (c.inet_send_to) documents += std::string(R"(, "INetSendTo": )") + c.inet_send_to;
    if (c.alt_send_to) documents += R"(, "AltSendTo": ["alt@example.com", "eve@example.com"])";
    documents += "}}";
  }
  Open(R"({"documents": [)" + documents + "]}");

  // Every case is read with translation off, the fixture's default.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(static_cast<int>(i)), settings_).To, cases[i].to)
        << "case " << i;

  // With translation on, AltSendTo is not consulted: the Notes names are
  // made into addresses.
  settings_.TranslateAddresses = 1;
  settings_.UseSmtpPattern = 1;
  settings_.SmtpPatternIndex = 2;
  settings_.SmtpDomain = "corp.com";
  // Case 0 has "." in INetSendTo and an AltSendTo, yet the result comes from the translated
  // SendTo, so translation takes precedence over the AltSendTo fallback.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(0), settings_).To, "Bob.Roe@corp.com;Eve.Poe@corp.com");
}

// The documents give no SendTo, so To reads empty; Cc and Bcc show a plain INetCopyTo string and a
// per-entry fallback.
TEST_F(ReadMailTest, AddressesComeFromInternetOrNotesNames) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "s", "From": "CN=Ann Lee/O=Corp",
      "CopyTo": ["CN=Cy Dee/O=Corp"], "InetCopyTo": "cy@example.com",
      "BlindCopyTo": ["CN=Di Fox/O=Corp", "CN=Ed Gil/O=Corp"], "InetBlindCopyTo": [".", "ed@example.com"]}},
    {"form": "Memo", "items": {"Subject": "s", "From": "CN=Ann Lee/O=Corp", "INetFrom": "Ann Lee <ann@example.com>"}}
  ]})");
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(record.From, "Ann Lee");  // no INetFrom: the common name
  EXPECT_EQ(record.To, "");
  EXPECT_EQ(record.Cc, "cy@example.com");
  EXPECT_EQ(record.Bcc, "Di Fox;ed@example.com");
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(1), settings_).From, "Ann Lee <ann@example.com>");

  settings_.TranslateAddresses = 1;
  settings_.UseSmtpPattern = 1;
  settings_.SmtpPatternIndex = 2;
  settings_.SmtpDomain = "corp.com";
  // Document 0 has no INetFrom, so its From is the translated Notes name rather than the common
  // name.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(0), settings_).From, "Ann.Lee@corp.com");
}

// Dates are written as M/D/YYYY H:M:S without zero padding, after conversion to the process's
// UTC+05:30 zone.
TEST_F(ReadMailTest, DateIsSentOrCreatedInLocalTime) {
  // The process runs at UTC+05:30 (UseFixedTimeZone).
  Open(R"({"documents": [
    {"form": "Memo", "created": "2001-01-01T00:00:00+00:00",
     "items": {"Subject": "sent", "PostedDate": {"datetime": "2011-03-07T09:05:00+01:00"}}},
    {"form": "Memo", "created": "2011-03-07T23:00:00-02:00", "items": {"Subject": "no date sent"}},
    {"form": "Memo", "created": "2009-12-31T18:30:00+00:00",
     "items": {"Subject": "date only", "PostedDate": {"datetime": "2010-02-03"}}}
  ]})");
  // 09:05 at +01:00 is 08:05 UTC, which is 13:35 at +05:30.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(0), settings_).DateText, "3/7/2011 13:35:0");
  // With no PostedDate the created time is used: 23:00 at -02:00 is 01:00 UTC on 8 March, which is
  // 06:30 at +05:30, so the day moves.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(1), settings_).DateText, "3/8/2011 6:30:0");
  // A date without a time is not shifted by the zone and reads as midnight, 0:0:0.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(2), settings_).DateText, "2/3/2010 0:0:0");
}

TEST_F(ReadMailTest, AMemoWithoutSubjectIsReadLikeAnyOther) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"SendTo": "CN=Bob Roe/O=Corp", "INetSendTo": "bob@example.com", "Body": "text"},
     "attachments": [{"name": "a.txt", "text": "a"}]}
  ]})");
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(record.Subject, "");
  EXPECT_EQ(record.To, "bob@example.com");
  EXPECT_EQ(record.ToList, (notes::MailAddressList{{"Bob Roe", "bob@example.com"}}));
  // A document without "created" gets a time that reads as 05:30 local here, which is midnight UTC
  // on 1 January 2011.
  EXPECT_EQ(record.DateText, "1/1/2011 5:30:0");
  EXPECT_EQ(record.Body, "text");
  // Every attachment name is followed by ", ", the last one included.
  EXPECT_EQ(record.AttachmentNames, "a.txt, ");
}

// The "fault" key makes opening or reading the document fail; the record must then match a
// default-constructed one.
TEST_F(ReadMailTest, DocumentsWithoutDataGiveTheEmptyRecord) {
  Open(R"({"documents": [
    {"form": "Memo", "fault": "open", "items": {"Subject": "cannot open"}},
    {"form": "Memo", "fault": "read", "items": {"Subject": "cannot read"}}
  ]})");
  const mail::MailRecord empty;
  for (int i = 0; i < 2; ++i) {
    mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(i), settings_);
    EXPECT_EQ(record.To, empty.To) << i;
    EXPECT_EQ(record.DateText, empty.DateText) << i;
    EXPECT_EQ(record.Body, empty.Body) << i;
    EXPECT_EQ(record.AttachmentNames, empty.AttachmentNames) << i;
    EXPECT_EQ(record.Importance, 0) << i;
  }
  // No such note at all.
  EXPECT_EQ(mail::ReadMail(db_, 0x4000, settings_).DateText, "");
}

// Importance stored as the text "1" reads as the number 1, and Categories are joined with ";".
TEST_F(ReadMailTest, AttachmentsAreNamedInOrder) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "s", "Importance": "1", "Categories": ["Work", "Plans"]},
     "signed": true,
     "attachments": [{"name": "a.txt", "text": "a"}, {"name": "b.txt", "text": "b"},
                     {"name": "Grüße.pdf", "text": ""}]}
  ]})");
  mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(0), settings_);
  // Non-ASCII names are kept as given, and the order of attachments is preserved.
  EXPECT_EQ(record.AttachmentNames, "a.txt, b.txt, Grüße.pdf, ");
  EXPECT_EQ(record.Importance, 1);
  EXPECT_EQ(record.Categories, "Work;Plans");
  EXPECT_EQ(record.Signed, 1);
  EXPECT_EQ(record.Encrypted, 0);
}

TEST_F(ReadMailTest, EncryptedMailIsDecryptedOnlyWhenAsked) {
  Open(R"({"documents": [
    {"form": "Memo", "encrypted": true, "sealed": ["Body"],
     "items": {"Subject": "secret", "INetSendTo": "bob@example.com", "Body": "the plan"}},
    {"form": "Memo", "encrypted": true, "sealed": ["Body"], "decryptable": false,
     "created": "2011-03-07T08:00:00+00:00",
     "items": {"Subject": "no key", "INetSendTo": "bob@example.com", "Body": "the plan"}}
  ]})");
  // Without RemoveEncryption only the sealed Body is missing; unsealed items such as Subject still
  // read.
  mail::MailRecord kept = mail::ReadMail(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(kept.Encrypted, 1);
  EXPECT_EQ(kept.Subject, "secret");
  EXPECT_EQ(kept.Body, "");  // the sealed body reads empty
  EXPECT_EQ(kept.BodyIsHtml, 0);

  settings_.RemoveEncryption = 1;
  mail::MailRecord decrypted = mail::ReadMail(db_, NoteIdOf(0), settings_);
  // Encrypted still reports the stored state after decryption, not whether the body stayed sealed.
  EXPECT_EQ(decrypted.Encrypted, 1);
  EXPECT_EQ(decrypted.Body, "the plan");

  // Without the key the reading ends at the decryption: what came before
  // it is kept, nothing after it is read.
  mail::MailRecord stopped = mail::ReadMail(db_, NoteIdOf(1), settings_);
  EXPECT_EQ(stopped.Encrypted, 1);
  // The created time of 08:00 UTC reads as 13:30 at +05:30; it was read before the failed
  // decryption, so it is kept.
  EXPECT_EQ(stopped.DateText, "3/7/2011 13:30:0");
  EXPECT_EQ(stopped.To, "");
  EXPECT_EQ(stopped.Subject, "");
}

TEST_F(ReadMailTest, BodyIsPlainTextOrHtml) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "text", "Body": ["line one", "line two"]}},
    {"form": "Memo", "items": {"Subject": "rich", "Body": {"richtext": [
      {"par": ["See ", {"text": "this", "bold": true, "link": "https://example.com"}]},
      {"table": [[["a"], ["b"]]]},
      {"image": {"format": "gif", "base64": "R0lGODlh"}}]}}},
    {"form": "Memo", "items": {"Subject": "html16", "Body": {"html": "<p>Grüße</p>", "encoding": "utf-16le"}}},
    {"form": "Memo", "items": {"Subject": "ansi", "Body": {"html": "<p>café</p>", "encoding": "ansi"}}},
    {"form": "Memo", "items": {"Subject": "other", "Body": {"raw": "AAEC", "type": 25}}},
    {"form": "Memo", "items": {"Subject": "damaged", "Body": {"raw": "AAECAwQF", "type": 1}}}
  ]})");
  // Document 0's Body is a text list, and its entries are joined with ";".
  mail::MailRecord text = mail::ReadMail(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(text.Body, "line one;line two");
  EXPECT_EQ(text.BodyIsHtml, 0);

  mail::MailRecord rich = mail::ReadMail(db_, NoteIdOf(1), settings_);
  EXPECT_EQ(rich.BodyIsHtml, 1);
  EXPECT_NE(rich.Body.find("<a href=\"https://example.com\"><b>this</b></a>"), std::string::npos)
      << rich.Body;
  EXPECT_NE(rich.Body.find("<table"), std::string::npos);
  // The cid carries the document's ID as eight hex digits: NoteIdOf(1) is 0x8FA + 4 = 0x8FE, so it
  // reads 000008FE.
  EXPECT_NE(rich.Body.find("src=\"cid:image1.000008FE@pellitrane\""), std::string::npos);
  ASSERT_EQ(rich.BodyImages.size(), 1u);
  // The image keeps the bytes decoded from its base64 payload, which feed the cid part.
  EXPECT_EQ(rich.BodyImages[0].Data, "GIF89a");

  // HTML stored as UTF-16LE comes back as UTF-8.
  mail::MailRecord html16 = mail::ReadMail(db_, NoteIdOf(2), settings_);
  EXPECT_EQ(html16.Body, "<p>Grüße</p>");
  EXPECT_EQ(html16.BodyIsHtml, 1);
  // HTML stored in the ANSI code page also comes back as UTF-8.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(3), settings_).Body, "<p>café</p>");

  // A raw item of type 25 yields no body and is not marked as HTML.
  mail::MailRecord other = mail::ReadMail(db_, NoteIdOf(4), settings_);
  EXPECT_EQ(other.Body, "");
  EXPECT_EQ(other.BodyIsHtml, 0);
  // A rendering that fails leaves the body empty, still marked as HTML.
  mail::MailRecord damaged = mail::ReadMail(db_, NoteIdOf(5), settings_);
  EXPECT_EQ(damaged.Body, "");
  EXPECT_EQ(damaged.BodyIsHtml, 1);
  // Fields other than the body are still read after the body fails to render.
  EXPECT_EQ(damaged.Subject, "damaged");
}

TEST_F(ReadMailTest, MimeMailKeepsItsMessageAndItsIds) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "kept", "$MessageID": "<doc@example.com>",
     "In_Reply_To": "<doc-parent@example.com>",
     "Body": {"mime": "Message-ID: <orig@example.com>\r\nIn-Reply-To: <parent@example.com>\r\nReferences: <root@example.com>\r\n <parent@example.com>\r\nContent-Type: text/plain\r\n\r\nHi\r\n"}}},
    {"form": "Memo", "items": {"Subject": "no ids", "$MessageID": "<doc@example.com>",
     "In_Reply_To": "<doc-parent@example.com>",
     "Body": {"mime": "Content-Type: text/plain\r\n\r\nHi\r\n"}}}
  ]})");
  // When the body is a stored MIME message, it is kept whole in MimeMessage and Body stays empty.
  mail::MailRecord kept = mail::ReadMail(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(kept.MimeMessage.substr(0, 31), "Message-ID: <orig@example.com>\r");
  EXPECT_EQ(kept.Body, "");
  // The IDs in the message headers replace $MessageID and In_Reply_To.
  EXPECT_EQ(kept.MessageId, "<orig@example.com>");
  EXPECT_EQ(kept.InReplyTo, "<parent@example.com>");
  // The folded References header is unfolded, leaving its two IDs separated by a single space.
  EXPECT_EQ(kept.References, "<root@example.com> <parent@example.com>");
  // Without them in the message, the document's IDs stay.
  mail::MailRecord plain = mail::ReadMail(db_, NoteIdOf(1), settings_);
  EXPECT_EQ(plain.MimeMessage, "Content-Type: text/plain\r\n\r\nHi\r\n");
  EXPECT_EQ(plain.MessageId, "<doc@example.com>");
  EXPECT_EQ(plain.InReplyTo, "<doc-parent@example.com>");
  // The document has no References item, so with none in the message it is empty.
  EXPECT_EQ(plain.References, "");
}

// The dump lists one "Name:value" line per item, ending in CRLF, with Form first.
TEST_F(ReadMailTest, ItemDumpListsEveryItemOnItsOwnLine) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {
      "Subject": "Two\r\nlines",
      "SendTo": ["CN=Bob Roe/O=Corp", "CN=Eve Poe/O=Corp"],
      "PostedDate": {"datetime": "2011-03-07T09:05:00+01:00"},
      "Times": {"datetimes": ["2011-03-07T09:05:00+01:00", "2012-01-02"]},
      "Size": {"numbers": [2, 1.5]},
      "Hidden": {"datetime": "2011-03-07T09:05:00+01:00", "flags": 0},
      "Eight": {"raw": "YWJjAGRlZg==", "type": 25, "flags": 8},
      "Body": {"richtext": ["text"]}}}
  ]})");
  // The dump is built only when SaveInternetHeader is set.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(0), settings_).ItemDump, "");
  settings_.SaveInternetHeader = 1;
  // As expected here, CR LF inside a text becomes two spaces, text lists join with ";", date lists
  // with ",", and numbers with ";". Dates keep their own zone (09:05 stays 09:05) in MM/DD/YYYY
  // form. Hidden shows an empty value, and so does a rich-text Body.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(0), settings_).ItemDump,
            "Form:Memo\r\n"
            "Subject:Two  lines\r\n"
            "SendTo:CN=Bob Roe/O=Corp;CN=Eve Poe/O=Corp\r\n"
            "PostedDate:03/07/2011 09:05:00\r\n"
            "Times:03/07/2011 09:05:00,01/02/2012\r\n"
            "Size:2;1.5\r\n"
            "Hidden:\r\n"
            "Eight:abc\r\n"
            "Body:\r\n");
}

// ReadTaskTest adds nothing to MailTest; it only groups the ReadTask tests under one suite name.
class ReadTaskTest : public MailTest {};

TEST_F(ReadTaskTest, ReadsDatesByTheFormAndBodyAsPlainTextFirst) {
  Open(R"({
    "forms": [{"name": "Todo", "fields": [{"name": "Subject", "type": "text"},
                                          {"name": "StartDate", "type": "text"},
                                          {"name": "DueDate", "type": "text"}]}],
    "documents": [
    {"form": "Task", "items": {
      "StartDate": {"datetime": "2011-03-07T09:05:00+01:00"}, "DueDate": {"datetime": "2011-03-09"},
      "From": "CN=Ann Lee/O=Corp", "Repeats": "1", "OrgConfidential": "1",
      "Body": {"richtext": [{"par": [{"text": "plain", "bold": true}]}, {"image": {"format": "gif", "base64": "R0lGODlh"}}]}},
     "attachments": [{"name": "a.txt", "text": "a"}]},
    {"form": "Todo", "items": {"Subject": "no date fields",
      "StartDate": {"datetime": "2011-03-07T09:05:00+01:00"}, "DueDate": {"datetime": "2011-03-09"},
      "Body": {"richtext": [{"image": {"format": "gif", "base64": "R0lGODlh"}}]}}}
  ]})");
  mail::TaskRecord task = mail::ReadTask(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(task.Subject, "");  // read although it has no Subject
  EXPECT_EQ(task.From, "Ann Lee");
  // Unlike a mail's DateText, task dates are zero-padded MM/DD/YYYY and keep their own zone.
  EXPECT_EQ(task.StartDateText, "03/07/2011 09:05:00");
  EXPECT_EQ(task.DueDateText, "03/09/2011");
  // Its pictures stay: the body is the HTML with cid: pictures.
  EXPECT_EQ(task.BodyIsHtml, 1);
  EXPECT_NE(task.Body.find("plain"), std::string::npos);
  EXPECT_EQ(task.BodyImages.size(), 1u);
  EXPECT_EQ(task.AttachmentNames, "a.txt, ");
  EXPECT_EQ(task.IsRepeating, 1);
  // Repeats and OrgConfidential stored as "1" set IsRepeating and IsPrivate.
  EXPECT_EQ(task.IsPrivate, 1);

  // A form without date-time fields of those names leaves both dates
  // empty; a rich text without text is rendered as HTML.
  mail::TaskRecord todo = mail::ReadTask(db_, NoteIdOf(1), settings_);
  EXPECT_EQ(todo.StartDateText, "");
  EXPECT_EQ(todo.DueDateText, "");
  EXPECT_EQ(todo.BodyIsHtml, 1);
  ASSERT_EQ(todo.BodyImages.size(), 1u);
  // The second document is NoteIdOf(1), so its picture's cid carries 000008FE, just as in the mail
  // test.
  EXPECT_NE(todo.Body.find("cid:image1.000008FE@pellitrane"), std::string::npos);
  EXPECT_EQ(todo.IsRepeating, 0);
}

// A task kept as MIME (imported from DXL with its <mime>) keeps its message,
// as a mail does, and takes its description from it: the text/plain part
// (decoded, in UTF-8), else the text/html part as HTML; a text part that is
// an attached file is not the description.
TEST_F(ReadTaskTest, MimeTaskTakesItsDescriptionFromTheMessage) {
  struct Case {
    const char* Name;
    const char* Message;
    std::string Body;
    std::uint8_t BodyIsHtml;
  };
  const std::vector<Case> cases = {
      {"plain", "Content-Type: text/plain; charset=utf-8\r\n\r\nCall Bob\r\n", "Call Bob\r\n", 0},
      {"no content type", "Subject: x\r\n\r\nCall Bob\r\n", "Call Bob\r\n", 0},
      {"alternative, quoted-printable Latin-1",
       "Content-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
       "quoted-printable\r\n\r\n"
       "Caf=E9 at ten\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>Caf&eacute;</p>\r\n--b--\r\n",
       "Caf\u00e9 at ten", 0},
      {"html with a picture",
       "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\nContent-Type: text/html\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nPHA+Q2FsbCBCb2I8L3A+\r\n--r\r\n"
       "Content-Type: image/gif\r\nContent-ID: <p1>\r\n\r\nGIF89a\r\n--r--\r\n",
       "<p>Call Bob</p>", 1},
      {"an attached text file is no description",
       "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
       "Content-Type: text/plain\r\nContent-Disposition: attachment; "
       "filename=notes.txt\r\n\r\nfile\r\n"
       "--m\r\nContent-Type: text/html\r\n\r\n<b>Call</b>\r\n--m--\r\n",
       "<b>Call</b>", 1},
      {"bytes that are not the UTF-8 they are said to be",
       "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
       "base64\r\n\r\nQ2Fm6Q==\r\n",
       "Caf\uFFFD", 0},
  };
  // The description is built with nlohmann::json, so the library escapes the CR LF and quotes
  // inside the messages.
  nlohmann::json documents = nlohmann::json::array();
  for (const Case& c : cases)
    documents.push_back(
        {{"form", "Task"}, {"items", {{"Subject", c.Name}, {"Body", {{"mime", c.Message}}}}}});
  Open(nlohmann::json({{"documents", documents}}).dump());
  // SCOPED_TRACE names the failing case in every failure inside this iteration.
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    mail::TaskRecord task = mail::ReadTask(db_, NoteIdOf(static_cast<int>(i)), settings_);
    EXPECT_EQ(task.ReadError, "");
    EXPECT_EQ(task.Subject, cases[i].Name);
    EXPECT_EQ(task.MimeMessage, cases[i].Message);
    EXPECT_EQ(task.Body, cases[i].Body);
    EXPECT_EQ(task.BodyIsHtml, cases[i].BodyIsHtml);
  }
}

// An item of the message that the DXL import left raw, of its own type,
// cannot be read as what it is: the mail and the task say which items and
// types, once per document, instead of passing as messages without them,
// and nothing of the raw bytes reaches a field. A body kept in Notes MIME
// part items alone keeps its own text, with how to get it.
TEST_F(ReadMailTest, ItemsOfTypesThatCannotBeReadAreAWarning) {
  // 0x0502 (1282), an RFC 822 text item whose lengths do not add up: "Hello".
  const std::string rfc822 = R"({"raw": "AAVIZWxsbw==", "type": 1282, "flags": 4})";
  // A raw item of type 25 (0x0019), which the warnings call Notes MIME part items.
  const std::string parts = R"({"raw": "AAEC", "type": 25})";
  const std::string mime = R"({"mime": "Content-Type: text/plain\r\n\r\nHi\r\n"})";
  // The full warning for a body in parts alone; it is reused in the cases and also bounds the
  // combined warning.
  const std::string kParts =
      "Body not converted: the body is kept in Notes MIME part items, which cannot be converted; "
      "the "
      "message is written without it (export the mail again as DXL with MIME as DXL, MIMEOption 0, "
      "and import that)";
  struct Case {
    const char* what;
    std::string items;  // the JSON members of the document's items
    std::string warning;
  };
  // Only the last cases expect no warning: a body that is the MIME message, or parts beside a
  // MIMEMessage item, counts as readable.
  const Case cases[] = {
      {"a body in MIME part items", R"("Subject": "s", "Body": )" + parts, kParts},
      {"a body of another type", R"("Subject": "s", "Body": {"raw": "AAEC", "type": 6})",
       "Body not converted: the item Body is of type 0x0006, which cannot be read; the message is "
       "written without it"},
      {"a raw subject", R"("Subject": )" + rfc822 + R"(, "Body": "Hi")",
       "Header field not converted: the item Subject is of type 0x0502, which cannot be read; the "
       "message is written without it"},
      {"a raw sender and recipients",
       R"("Subject": "s", "From": )" + rfc822 + R"(, "SendTo": )" + rfc822,
       "Header fields not converted: the items From (type 0x0502) and SendTo (type 0x0502) cannot "
       "be "
       "read; the message is written without them"},
      {"a raw subject and a body in parts", R"("Subject": )" + rfc822 + R"(, "Body": )" + parts,
       "Header field and body not converted: the items Subject (type 0x0502) and Body (type "
       "0x0019) "
       "cannot be read; the message is written without them (the body is kept in Notes MIME part "
       "items: export the mail again as DXL with MIME as DXL, MIMEOption 0, and import that)"},
      {"a body in parts beside the MIME message",
       R"("Subject": "s", "Body": )" + parts + R"(, "MIMEMessage": )" + mime, ""},
      {"a body that is the MIME message", R"("Subject": "s", "Body": )" + mime, ""},
      {"a text body",
       R"("Subject": "s", "From": "CN=Ann Lee/O=Corp", "SendTo": ["Bob"], "Body": "Hi")", ""},
      {"a rich-text body", R"("Subject": "s", "Body": {"richtext": ["Hi"]})", ""},
      {"an HTML body", R"("Subject": "s", "Body": {"html": "<p>Hi</p>"})", ""},
      {"no such items", R"("Categories": "c")", ""},
  };
  // Every case is written twice, first as a Memo and then as a Task, so case i's mail is
  // NoteIdOf(2i) and its task NoteIdOf(2i + 1).
  std::string documents;
  for (const Case& c : cases)
    for (const char* form : {"Memo", "Task"})
      documents += std::string(documents.empty() ? "" : ",") + R"({"form": ")" + form +
                   R"(", "items": {)" + c.items + "}}";
  Open(R"({"documents": [)" + documents + "]}");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const mail::MailRecord mail = mail::ReadMail(db_, NoteIdOf(static_cast<int>(2 * i)), settings_);
    EXPECT_EQ(mail.ItemsWarning, cases[i].warning);
    EXPECT_EQ(mail.ReadError, "");
    // The task reader must give the same warning text as the mail reader for the same items.
    EXPECT_EQ(mail::ReadTask(db_, NoteIdOf(static_cast<int>(2 * i + 1)), settings_).ItemsWarning,
              cases[i].warning);
    // Raw bytes never pass for a field's text.
    EXPECT_EQ(mail.Subject.find("Hello"), std::string::npos);
    EXPECT_EQ(mail.From.find("Hello"), std::string::npos);
    EXPECT_EQ(mail.To.find("Hello"), std::string::npos);
  }
}

// A document of a form that is no mail is read as a mail, and always with
// its item dump, so that its own fields travel with the message.
TEST_F(ReadMailTest, ADocumentOfAnotherFormAlwaysCarriesItsItems) {
  // "Phone Message" is neither Memo nor Task; its extra items, Caller and PhoneNumber, appear only
  // in the dump.
  Open(R"({"documents": [{"form": "Phone Message", "items": {"Subject": "Call back",
    "From": "CN=Ann Lee/O=Corp", "Caller": "Bob Roe", "PhoneNumber": "+41 44 123 45 67",
    "Body": "About the figures"}}]})");
  settings_.SaveInternetHeader = 0;
  // ReadMail honours the setting and gives no dump, while ReadDocumentAsMail below gives one
  // regardless.
  EXPECT_EQ(mail::ReadMail(db_, NoteIdOf(0), settings_).ItemDump, "");
  const mail::MailRecord record = mail::ReadDocumentAsMail(db_, NoteIdOf(0), settings_);
  EXPECT_EQ(record.Subject, "Call back");
  EXPECT_EQ(record.From, "Ann Lee");
  EXPECT_EQ(record.Body, "About the figures");
  EXPECT_NE(record.ItemDump.find("Caller:Bob Roe\r\nPhoneNumber:+41 44 123 45 67\r\n"),
            std::string::npos)
      << record.ItemDump;
}

// The two clear functions treat IsRead differently: the task keeps it and the mail resets it.
TEST(TaskRecord, ClearingKeepsIsRead) {
  mail::TaskRecord task;
  task.Subject = "s";
  task.IsRead = 1;
  task.IsPrivate = 1;
  mail::ClearTaskRecord(task);
  EXPECT_EQ(task.Subject, "");
  EXPECT_EQ(task.IsPrivate, 0);
  EXPECT_EQ(task.IsRead, 1);

  mail::MailRecord record;
  record.IsRead = 1;
  record.BodyImages.push_back({"c", "image/gif", "image1.gif", "x"});
  mail::ClearMailRecord(record);
  EXPECT_EQ(record.IsRead, 0);
  EXPECT_TRUE(record.BodyImages.empty());
}

// The subject comes first, followed by the sender in brackets only when From is set; an empty
// subject leaves just the bracket.
TEST(OutputName, SubjectAndSenderInBrackets) {
  mail::MailRecord record;
  record.Subject = "Hello";
  EXPECT_EQ(mail::OutputName(record), "Hello");
  record.From = "Ann Lee";
  EXPECT_EQ(mail::OutputName(record), "Hello[Ann Lee]");
  mail::TaskRecord task;
  task.From = "X";
  EXPECT_EQ(mail::OutputName(task), "[X]");
}

}  // namespace
