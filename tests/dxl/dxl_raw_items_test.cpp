// Raw item data whose layout is known (`rawitemdata` of types 0x0502, 0x19
// and 1), imported into what the readers read: RFC 822 items as text and
// time items, MIME part items as the mail's MIME message, raw rich text as
// paragraphs; and what cannot be read stays raw with a note.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dxl/mime_rebuild.h"
#include "mime/mime.h"
#include "mime/mime_code_base64.h"
#include "tests/dxl/dxl_fixture.h"

namespace {

using dxl_testing::Database;
using dxl_testing::DxlTest;
using dxl_testing::Memo;

void PutU16(std::string& out, size_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

// An RFC 822 text item's value: the header field as received, with an
// empty native value (or `native`).
std::string Rfc822(const std::string& name, const std::string& body, uint16_t kind = 10,
                   const std::string& native = "") {
  std::string value;
  for (size_t word :
       {size_t{14}, size_t{kind}, size_t{0}, native.size(), name.size(), size_t{2}, body.size()})
    PutU16(value, word);
  return value + native + name + ": " + body;
}

// A MIME part item's value.
std::string MimePart(const std::string& headers, const std::string& content,
                     const std::string& boundary = "", uint8_t kind = 2) {
  std::string value;
  PutU16(value, 2);
  value += std::string("\x02\0\0\0", 4);
  value.push_back(static_cast<char>(kind));
  value.push_back('\0');
  PutU16(value, boundary.size() + headers.size() + content.size());
  PutU16(value, boundary.size());
  PutU16(value, headers.size());
  value += std::string(6, '\0');
  return value + boundary + headers + content;
}

std::string Decode64(std::string_view text) {
  mime::CMimeCodeBase64 coder;
  coder.SetInput(text, false);
  std::string bytes(coder.GetOutputLength(), '\0');
  bytes.resize(coder.GetOutput(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
  return bytes;
}

std::string RawItem(const std::string& name, const std::string& value, const char* type) {
  return "<item name='" + name + "' summary='true'><rawitemdata type='" + type + "'>" +
         mime::EncodeBase64Text(value) + "</rawitemdata></item>\n";
}

std::string Notes(const dxl::ImportSummary& summary) {
  std::string text;
  for (const dxl::ImportNote& note : summary.Notes) text += note.Text + "\n";
  return text;
}

std::string ItemTypeAndText(const LNDocument& doc, const char* name) {
  LNItem item;
  if (doc.GetItem(name, &item) != LNNOERROR) return "(none)";
  if (item.GetType() == LNITEMTYPE_TIME) {
    LNDatetimes times(item);
    return "time " + times[0].GetText().str() + " " + std::to_string(times[0].GetTimeZone());
  }
  if (item.GetType() != LNITEMTYPE_TEXT) return "type " + std::to_string(item.GetType());
  return "text " + LNText(item).GetText("|").str();
}

constexpr const char* kUnid = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

struct Rfc822Case {
  const char* what;
  std::string item;      // the item's value
  const char* expected;  // ItemTypeAndText of the item "Field"
  const char* note;      // a note the import must give, or ""
};

class Rfc822Items : public DxlTest, public ::testing::WithParamInterface<Rfc822Case> {};

TEST_P(Rfc822Items, BecomeTextAndTimeItems) {
  const Rfc822Case& c = GetParam();
  dxl::ImportSummary summary = ImportText(Database(Memo(RawItem("Field", c.item, "502"))));
  EXPECT_EQ(ItemTypeAndText(Document(), "Field"), c.expected) << c.what;
  const std::string notes = Notes(summary);
  if (*c.note)
    EXPECT_NE(notes.find(c.note), std::string::npos) << c.what << "\n" << notes;
  else
    EXPECT_EQ(notes, "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, Rfc822Items,
    ::testing::Values(
        // The example of a received mail's Subject, byte for byte.
        Rfc822Case{
            "plain subject",
            Decode64(
                "DgAKAAAAEQAHAAIAEwBRdWFydGVybHkgbnVtYmVyc1N1YmplY3Q6IFF1YXJ0ZXJseSBudW1iZXJzDQo="),
            "text Quarterly numbers", ""},
        Rfc822Case{"encoded words and a folded line",
                   Rfc822("Subject",
                          "=?utf-8?q?Quarterly_n=C3=BCmbers?=\r\n =?iso-8859-1?q?f=FCr?= Q1\r\n"),
                   "text Quarterly n\xC3\xBCmbersf\xC3\xBCr Q1", ""},
        Rfc822Case{"raw 8-bit text is windows-1252", Rfc822("Subject", "Caf\xE9\r\n"),
                   "text Caf\xC3\xA9", ""},
        Rfc822Case{"a line break inside an encoded word is a blank",
                   Rfc822("Subject", "=?utf-8?b?QQ0KQg==?=\r\n"), "text A  B", ""},
        Rfc822Case{"addresses become a list, commas in quotes and encoded names kept",
                   Rfc822("To",
                          "\"Lee, Ann\" <ann@acme.example>,\r\n =?utf-8?q?R=C3=B6e=2C_Bob?= "
                          "<bob@acme.example>, "
                          "eve@acme.example (Eve, sales)\r\n",
                          8),
                   "text \"Lee, Ann\" <ann@acme.example>|R\xC3\xB6"
                   "e, Bob <bob@acme.example>|"
                   "eve@acme.example (Eve, sales)",
                   ""},
        Rfc822Case{"a date from the header text, in its zone",
                   Rfc822("Date", "Tue, 5 Mar 2024 09:15:07 -0430\r\n", 9, std::string(8, '\x7F')),
                   "time 03/05/2024 09:15:07 -270", ""},
        Rfc822Case{"an obsolete zone and no day name", Rfc822("Date", "5 Mar 24 09:15 EST\r\n", 9),
                   "time 03/05/2024 09:15:00 -300", ""},
        Rfc822Case{"a date that is none stays text", Rfc822("Date", "sometime in March\r\n", 9),
                   "text sometime in March",
                   "its RFC 822 item Field is not a date (\"sometime in March\")"},
        Rfc822Case{
            "lengths that do not add up stay raw", Rfc822("Subject", "Hi\r\n").substr(0, 20),
            "type 1282",
            "its RFC 822 item Field does not hold the lengths it declares; it was kept raw"}),
    [](const ::testing::TestParamInfo<Rfc822Case>& info) {
      return "Case" + std::to_string(info.index);
    });

// The header lines of a received mail, in document order, with its parts.
std::string ReceivedMail(const std::string& parts) {
  return RawItem("Subject", Rfc822("Subject", "Quarterly numbers\r\n"), "502") +
         RawItem("From", Rfc822("From", "Bob Roe <bob@acme.example>\r\n", 8), "502") +
         RawItem("$MessageID", Rfc822("Message-ID", "<q1.4710@acme.example>\r\n"), "502") +
         "<item name='$NoteHasNativeMIME'><text>1</text></item>\n" + parts;
}

std::string MimeMessageOf(const LNDocument& doc) {
  LNItemArray items;
  doc.GetItems(&items, LNITEMTYPE_MIME_MESSAGE);
  return items.GetCount() == 1 ? LNMimeItem(items[0]).GetMessage()
                               : "(" + std::to_string(items.GetCount()) + ")";
}

std::string FileItem(const std::string& name, const std::string& bytes) {
  return "<item name='$FILE'><object><file name='" + name + "'><filedata>" +
         mime::EncodeBase64Text(bytes) + "</filedata></file></object></item>\n";
}

const std::string kMixed =
    "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n";
const std::string kText = "Content-Type: text/plain; charset=us-ascii\r\n\r\n";

TEST_F(DxlTest, OnePartMailBecomesItsMimeMessage) {
  // The example part of a one-part message, byte for byte.
  const std::string part = Decode64(
      "AgACAAAAAgBwAAAATwAAAAAAAABDb250ZW50LVR5cGU6IHRleHQvcGxhaW47IGNoYXJzZXQ9dXMtYXNjaWkNCkNvbnRl"
      "bnQtVHJhbnNmZXIt"
      "RW5jb2Rpbmc6IDdiaXQNCg0KSGVsbG8gQm9iLA0KdGhlIG51bWJlcnMgYXJlIGluLg0K");
  dxl::ImportSummary summary =
      ImportText(Database(Memo(ReceivedMail(RawItem("Body", part, "19")))));
  EXPECT_EQ(Notes(summary), "");
  LNDocument doc = Document();
  EXPECT_EQ(MimeMessageOf(doc),
            "Subject: Quarterly numbers\r\nFrom: Bob Roe <bob@acme.example>\r\n"
            "Message-ID: <q1.4710@acme.example>\r\n"
            "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
            "Hello Bob,\r\nthe numbers are in.\r\n");
  EXPECT_EQ(ItemTypeAndText(doc, "Subject"), "text Quarterly numbers");
  EXPECT_EQ(ItemTypeAndText(doc, "$MessageID"), "text <q1.4710@acme.example>");
  LNItemArray parts;
  doc.GetItems(&parts, LNITEMTYPE_MIME_PART);
  EXPECT_EQ(parts.GetCount(), 0);
}

TEST_F(DxlTest, MultipartMailTakesAFileItsPartNames) {
  const std::string csv = "a,b\r\n1,2\r\n";
  dxl::ImportSummary summary = ImportText(Database(Memo(ReceivedMail(
      RawItem("Body", MimePart(kMixed, "Preamble.\r\n", "", 1), "19") +
      RawItem("Body", MimePart(kText, "Hello Bob,\r\n", "\r\n--XYZ\r\n"), "19") +
      RawItem(
          "Body",
          MimePart("Content-Type: text/csv; name=\"q1.csv\"\r\nContent-Transfer-Encoding: 7bit\r\n"
                   "Content-Disposition: attachment; filename=\"q1.csv\"\r\n\r\n",
                   "q1.csv", "\r\n--XYZ\r\n"),
          "19") +
      RawItem("Body", MimePart("", "", "\r\n--XYZ--\r\n", 3), "19") + FileItem("q1.csv", csv)))));
  EXPECT_EQ(Notes(summary), "");
  EXPECT_EQ(MimeMessageOf(Document()),
            "Subject: Quarterly numbers\r\nFrom: Bob Roe <bob@acme.example>\r\nMessage-ID: "
            "<q1.4710@acme.example>\r\n" +
                kMixed + "Preamble.\r\n\r\n--XYZ\r\n" + kText + "Hello Bob,\r\n\r\n--XYZ\r\n" +
                "Content-Type: text/csv; name=\"q1.csv\"\r\n"
                "Content-Disposition: attachment; "
                "filename=\"q1.csv\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                mime::EncodeBase64Text(csv) + "\r\n\r\n--XYZ--\r\n");
}

struct BadMimeCase {
  const char* what;
  std::string parts;
  const char* note;
  bool rebuilt;  // a message is made all the same (without the part)
};

class BadMime : public DxlTest, public ::testing::WithParamInterface<BadMimeCase> {};

TEST_P(BadMime, StaysRawOrAttachedWithANote) {
  const BadMimeCase& c = GetParam();
  dxl::ImportSummary summary = ImportText(Database(Memo(ReceivedMail(c.parts))));
  const std::string notes = Notes(summary);
  EXPECT_NE(notes.find(std::string("document ") + kUnid + ": "), std::string::npos)
      << c.what << "\n"
      << notes;
  EXPECT_NE(notes.find(c.note), std::string::npos) << c.what << "\n" << notes;
  LNItemArray raw;
  Document().GetItems(&raw, LNITEMTYPE_MIME_PART);
  if (c.rebuilt) {
    EXPECT_EQ(raw.GetCount(), 0) << c.what;
    EXPECT_EQ(MimeMessageOf(Document()).find("q1.csv"), std::string::npos) << c.what;
    LNAttachmentArray files;
    Document().GetAttachments(&files);
    EXPECT_EQ(files.GetCount(), 1) << c.what;
  } else {
    EXPECT_GT(raw.GetCount(), 0) << c.what;
    EXPECT_EQ(MimeMessageOf(Document()), "(0)") << c.what;
    EXPECT_NE(notes.find(std::string("document ") + kUnid + ": its Body (type 0x0019) stayed raw"),
              std::string::npos)
        << notes;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, BadMime,
    ::testing::Values(
        BadMimeCase{"a delimiter of a boundary the message does not declare",
                    RawItem("Body", MimePart(kMixed, ""), "19") +
                        RawItem("Body", MimePart(kText, "Hi\r\n", "--OTHER\r\n"), "19"),
                    "its MIME part items were kept raw and its body was not imported, since its "
                    "MIME part items "
                    "do not make the multipart message its Content-Type declares",
                    false},
        BadMimeCase{"several parts under a top part that is not multipart",
                    RawItem("Body", MimePart(kText, "Hi\r\n"), "19") +
                        RawItem("Body", MimePart(kText, "Ho\r\n", "--XYZ\r\n"), "19"),
                    "do not make the multipart message its Content-Type declares", false},
        BadMimeCase{"a part with no boundary after the first",
                    RawItem("Body", MimePart(kMixed, ""), "19") +
                        RawItem("Body", MimePart(kText, "Hi\r\n"), "19"),
                    "since a MIME part after the first opens with no boundary", false},
        BadMimeCase{"a part whose lengths do not add up",
                    RawItem("Body", MimePart(kText, "Hi\r\n").substr(0, 30), "19"),
                    "a MIME part item does not hold the lengths it declares", false},
        BadMimeCase{"a file's part that does not name it stays an attachment",
                    RawItem("Body", MimePart(kMixed, ""), "19") +
                        RawItem("Body", MimePart(kText, "Hi\r\n", "--XYZ\r\n"), "19") +
                        RawItem("Body",
                                MimePart("Content-Type: application/octet-stream\r\n\r\n", "q1.csv",
                                         "\r\n--XYZ\r\n"),
                                "19") +
                        RawItem("Body", MimePart("", "", "\r\n--XYZ--\r\n", 3), "19") +
                        FileItem("q1.csv", "x"),
                    "the MIME part of the file q1.csv does not name the file it is held in, so the "
                    "file stays an "
                    "attachment beside the message",
                    true}),
    [](const ::testing::TestParamInfo<BadMimeCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// A file larger than a message carries stays an attachment, and its bytes
// are never read into memory.
TEST(MimeRebuild, AFileTooLargeForAMessageStaysAnAttachmentUnread) {
  dxl::MimeRebuildInput input;
  input.HeaderLines = {"Subject: Big\r\n"};
  const std::vector<std::string> values = {
      MimePart(kMixed, ""), MimePart(kText, "Hi\r\n", "--XYZ\r\n"),
      MimePart("Content-Type: application/octet-stream; name=\"big.bin\"\r\n\r\n", "big.bin",
               "\r\n--XYZ\r\n"),
      MimePart("", "", "\r\n--XYZ--\r\n", 3)};
  for (const std::string& value : values) input.Parts.push_back(*dxl::ParseMimePartItem(value));
  bool read = false;
  input.Files = [&](std::string_view name) -> std::optional<dxl::MimeRebuildInput::AttachedFile> {
    if (name != "big.bin") return std::nullopt;
    return dxl::MimeRebuildInput::AttachedFile{mime::kMaxContentBytes, [&] {
                                                 read = true;
                                                 return std::string();
                                               }};
  };
  const dxl::MimeRebuild rebuilt = dxl::RebuildMimeMessage(input);
  EXPECT_FALSE(read);
  ASSERT_EQ(rebuilt.FilesLeftAttached.size(), 1u);
  EXPECT_EQ(rebuilt.FilesLeftAttached[0].Name, "big.bin");
  EXPECT_EQ(rebuilt.FilesLeftAttached[0].Why, "is larger than a message carries (31457280 bytes)");
  EXPECT_NE(rebuilt.Message.find("Hi\r\n"), std::string::npos);
  EXPECT_EQ(rebuilt.Message.find("big.bin"), std::string::npos);
}

// Raw rich-text records: a text run (0x85, 16-bit length) and a paragraph
// (0x81); `text` in LMBCS.
std::string TextRecord(const std::string& text) {
  std::string record = "\x85\xFF";
  PutU16(record, 8 + text.size());
  record += std::string("\x01\0\0\x0A", 4) + text;
  if (record.size() % 2) record.push_back('\0');
  return record;
}
const std::string kParagraph = "\x81\x02";

struct RawRichCase {
  const char* what;
  std::vector<std::string> items;  // the Body items' values, in order
  const char* expected;            // the paragraphs of Body, or "(raw)" when it stays raw
  const char* note;
};

class RawRichText : public DxlTest, public ::testing::WithParamInterface<RawRichCase> {};

TEST_P(RawRichText, BecomesParagraphsOfText) {
  const RawRichCase& c = GetParam();
  std::string items;
  for (const std::string& value : c.items) items += RawItem("Body", value, "1");
  dxl::ImportSummary summary = ImportText(Database(Memo(items)));
  LNItem body;
  ASSERT_EQ(Document().GetItem("Body", &body), LNNOERROR);
  ASSERT_EQ(body.GetType(), LNITEMTYPE_RICHTEXT);
  std::string text;
  try {
    for (const LNRTElement& block : LNRichText(body).GetElements()) {
      text += "[";
      for (const LNRTElement& run : block.Children) text += run.Text;
      text += "]";
    }
  } catch (const LNError&) {
    // Kept raw: its records are not the store's rich text, and a reader
    // that takes it as such gets a read error.
    text = "(raw)";
  }
  EXPECT_EQ(text, c.expected) << c.what;
  const std::string notes = Notes(summary);
  if (*c.note)
    EXPECT_NE(notes.find(c.note), std::string::npos) << c.what << "\n" << notes;
  else
    EXPECT_EQ(notes, "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, RawRichText,
    ::testing::Values(
        RawRichCase{"the example: two paragraphs",
                    {Decode64("hf8SAAEAAApGaXJzdCBsaW5lgQKF/xMAAQAAClNlY29uZCBsaW5lAA==")},
                    "[First line][Second line]",
                    ""},
        RawRichCase{"a leading paragraph mark, an empty paragraph, a line break and layout records",
                    {kParagraph + std::string("\x82\x04\0\0", 4) + TextRecord("a") + kParagraph +
                     kParagraph + TextRecord(std::string("b\0c", 3))},
                    "[a][][b\nc]",
                    ""},
        // LMBCS group 1 (code page 850): 0x82 is e acute.
        RawRichCase{"LMBCS text", {TextRecord("caf\x01\x82")}, "[caf\xC3\xA9]", ""},
        RawRichCase{"a rich text split over two items keeps its paragraph",
                    {TextRecord("one "), TextRecord("sentence")},
                    "[one sentence]",
                    ""},
        RawRichCase{"records that are not text are counted",
                    {TextRecord("x") + std::string("\xC4\x06\0\0\0\0", 6) +
                     std::string("\x90\x00\x0A\0\0\0ABCD", 10)},
                    "[x]",
                    "2 records of its raw rich text item Body (tables, pictures, links"},
        RawRichCase{
            "a record running past the value stays raw",
            {TextRecord("x") + "\x85\x40"},
            "(raw)",
            "its raw rich text item Body is not a well-formed run of records; it was kept raw"}),
    [](const ::testing::TestParamInfo<RawRichCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// Raw items of other types stay raw and are counted by name and type in
// documents; a raw Subject is named by document.
TEST_F(DxlTest, OtherRawItemsAreListedByNameAndType) {
  std::string documents;
  for (const char* noteid : {"10", "14"})
    documents +=
        std::string("<document form='Memo'><noteinfo noteid='") + noteid +
        "'/><item name='$Odd'><rawitemdata type='4A'>AAAA</rawitemdata></item>"
        "<item name='$Odd'><rawitemdata type='4A'>AAAA</rawitemdata></item>"
        "<item name='Subject'><rawitemdata type='301'>AAAA</rawitemdata></item></document>\n";
  dxl::ImportSummary summary = ImportText(Database(documents));
  std::vector<std::string> lines;
  for (const dxl::ImportNote& note : summary.Notes)
    lines.push_back(note.Text + " x" + std::to_string(note.Count));
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "raw items kept as they were, not read by the converter: $Odd (type 0x004A) x2",
          "raw items kept as they were, not read by the converter: Subject (type 0x0301) x2",
          "document with note ID 10: its Subject (type 0x0301) stayed raw, so the converter cannot "
          "write it and warns x1",
          "document with note ID 14: its Subject (type 0x0301) stayed raw, so the converter cannot "
          "write it and warns x1"}));
}

// Note format: <note class='document'> is a document, as the file's root
// or beside <document>s; other classes are design, left out with a note.
TEST_F(DxlTest, NoteFormatDocumentsImportAsDocuments) {
  const std::string note =
      "<note class='document'><noteinfo noteid='8fa' unid='" + std::string(kUnid) +
      "'><created><datetime>20240304T091500,00+01</datetime></created>"
      "<modified><datetime>20240304T091500,00+01</datetime></modified></noteinfo>"
      "<item name='Form'><text>Memo</text></item><item name='Subject'><text>In note "
      "format</text></item></note>";
  for (const std::string& dxl :
       {"<?xml version='1.0'?>\n" + note,
        Database("<note class='form'><item name='$Title'><text>Memo</text></item></note>\n" + note +
                 "<note class='view'/>\n")}) {
    dxl::ImportSummary summary = ImportText(dxl);
    LNDocument doc = Document();
    EXPECT_EQ(ItemTypeAndText(doc, "Subject"), "text In note format");
    EXPECT_EQ(ItemTypeAndText(doc, "Form"), "text Memo");
    EXPECT_EQ(Views(), "($All) [view]: 2298\n");
    for (const dxl::ImportNote& n : summary.Notes)
      EXPECT_EQ(n.Text.find("class='document'"), std::string::npos);
    if (dxl.find("class='form'") != std::string::npos) {
      ASSERT_GE(summary.Notes.size(), 2u);
      EXPECT_EQ(
          summary.Notes[0].Text,
          "<note class='form'> elements (design and settings, not documents) were not imported");
      EXPECT_EQ(
          summary.Notes[1].Text,
          "<note class='view'> elements (design and settings, not documents) were not imported");
    }
  }
}

// Empty <datetime/>: an unset note date is taken from the next one that
// has a value; an empty list element is left out; no file is refused.
TEST_F(DxlTest, EmptyDatesAreNoValue) {
  dxl::ImportSummary summary = ImportText(Database(
      "<document form='Memo'><noteinfo "
      "noteid='8fa'><created><datetime/></created><modified><datetime/>"
      "</modified><revised><datetime>20240306T101500,00+01</datetime></"
      "revised><lastaccessed><datetime/>"
      "</lastaccessed></noteinfo>"
      "<item "
      "name='Times'><datetimelist><datetime/><datetime>20240307T080000,00+01</datetime><datetime/>"
      "</datetimelist></item></document>"));
  LNDocument doc = Document();
  EXPECT_EQ(doc.GetCreated().GetText().str(), "03/06/2024 10:15:00");
  EXPECT_EQ(doc.GetLastModified().GetText().str(), "03/06/2024 10:15:00");
  LNItem times;
  ASSERT_EQ(doc.GetItem("Times", &times), LNNOERROR);
  LNDatetimes list(times);
  ASSERT_EQ(list.GetDatetimeCount(), 1);
  EXPECT_EQ(list[0].GetText().str(), "03/07/2024 08:00:00");
  EXPECT_EQ(Notes(summary),
            "a missing or empty created date was taken from the document's revised date\n"
            "a missing or empty modified date was taken from the document's revised date\n");
}

}  // namespace
