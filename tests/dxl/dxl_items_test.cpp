// Each DXL construct of a document, imported and read back through the LN
// classes the readers use.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mime/mime_code_base64.h"
#include "tests/dxl/dxl_fixture.h"

namespace {

using dxl_testing::Database;
using dxl_testing::DxlTest;
using dxl_testing::Memo;

std::string Texts(const LNDocument& doc, const char* name) {
  LNItem item;
  doc.GetItem(name, &item);
  return LNText(item).GetText(";").str();
}

std::string Numbers(const LNDocument& doc, const char* name) {
  LNItem item;
  doc.GetItem(name, &item);
  LNNumbers numbers(item);
  std::string text;
  for (LNINT i = 0; i < numbers.GetCount(); ++i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%g", i ? ";" : "", numbers[i]);
    text += buffer;
  }
  return text;
}

std::string Times(const LNDocument& doc, const char* name) {
  LNItem item;
  doc.GetItem(name, &item);
  LNDatetimes times(item);
  std::string text = "type " + std::to_string(item.GetType()) + ":";
  for (LNINT i = 0; i < times.GetDatetimeCount(); ++i)
    text += " " + times[i].GetText().str() + " " + std::to_string(times[i].GetTimeZone());
  return text;
}

std::string ItemsNamed(const LNDocument& doc, const std::string& name) {
  LNItemArray items;
  doc.GetItems(&items);
  std::string text;
  for (LNINT i = 0; i < items.GetCount(); ++i)
    if (items[i].GetName().str() == name)
      text +=
          "[" + std::to_string(items[i].GetType()) + " " + LNText(items[i]).GetText().str() + "]";
  return text;
}

std::string RawValue(const LNDocument& doc, const char* name) {
  LNItem item;
  doc.GetItem(name, &item);
  std::string bytes(item.GetValueSize(), '\0');
  item.Read(bytes.data(), bytes.size());
  std::string hex;
  for (unsigned char c : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X", c);
    hex += buffer;
  }
  return hex;
}

struct ItemCase {
  const char* what;
  std::string dxl;  // the document's items, or a whole document
  std::string (*read)(const LNDocument& doc);
  const char* expected;
};

class Items : public DxlTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(Items, ReadBackThroughTheLnClasses) {
  const ItemCase& c = GetParam();
  std::string document = c.dxl.rfind("<document", 0) == 0 ? c.dxl : Memo(c.dxl);
  ImportText(Database(document));
  EXPECT_EQ(c.read(Document()), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, Items,
    ::testing::Values(
        ItemCase{"text with a break and an entity",
                 "<item name='Subject'><text>Q1 &amp; Q2<break/>figures</text></item>",
                 [](const LNDocument& d) { return LNMailMessage(d).GetSubject().GetText().str(); },
                 "Q1 & Q2\nfigures"},
        ItemCase{"text list",
                 "<item name='SendTo' names='true'><textlist><text>CN=Ann Lee/O=Corp</text>"
                 "<text>CN=Bob Roe/O=Corp</text></textlist></item>",
                 [](const LNDocument& d) {
                   return LNMailMessage(d).GetRecipients(0).GetText(";").str();
                 },
                 "CN=Ann Lee/O=Corp;CN=Bob Roe/O=Corp"},
        ItemCase{"number", "<item name='Size'><number>1.5</number></item>",
                 [](const LNDocument& d) { return Numbers(d, "Size"); }, "1.5"},
        ItemCase{"number list",
                 "<item "
                 "name='Sizes'><numberlist><number>1</number><number>-2.5e1</number></numberlist></"
                 "item>",
                 [](const LNDocument& d) { return Numbers(d, "Sizes"); }, "1;-25"},
        ItemCase{
            "date-time with a two-digit zone and dst",
            "<item name='PostedDate'><datetime dst='true'>20110307T090500,25+01</datetime></item>",
            [](const LNDocument& d) { return Times(d, "PostedDate"); },
            "type 1024: 03/07/2011 09:05:00 60"},
        ItemCase{"date-time with a four-digit zone",
                 "<item name='PostedDate'><datetime>20110307T090500,00-0430</datetime></item>",
                 [](const LNDocument& d) { return Times(d, "PostedDate"); },
                 "type 1024: 03/07/2011 09:05:00 -270"},
        ItemCase{"date alone", "<item name='Birthday'><datetime>19800315</datetime></item>",
                 [](const LNDocument& d) { return Times(d, "Birthday"); },
                 "type 1024: 03/15/1980 0"},
        ItemCase{"time alone", "<item name='Alarm'><datetime>T090500,00+02</datetime></item>",
                 [](const LNDocument& d) { return Times(d, "Alarm"); },
                 "type 1024: 01/01/0001 09:05:00 120"},
        ItemCase{"date-time list with a pair",
                 "<item name='RepeatDates'><datetimelist><datetime>20240101T100000,00+01</datetime>"
                 "<datetimepair><datetime>20240102T100000,00+01</datetime>"
                 "<datetime>20240102T110000,00+01</datetime></datetimepair></datetimelist></item>",
                 [](const LNDocument& d) { return Times(d, "RepeatDates"); },
                 "type 1025: 01/01/2024 10:00:00 60 01/02/2024 10:00:00 60 01/02/2024 11:00:00 60"},
        ItemCase{"item flags",
                 "<item name='From' summary='true' names='true' sign='true'><text>x</text></item>",
                 [](const LNDocument& d) {
                   LNItem item;
                   d.GetItem("From", &item);
                   return std::to_string(item.GetFlags());
                 },
                 "69"},
        ItemCase{"repeated item names keep every item in order",
                 "<item name='Received'><text>first</text></item><item "
                 "name='Other'><text>-</text></item>"
                 "<item name='Received'><text>second</text></item>",
                 [](const LNDocument& d) { return ItemsNamed(d, "Received"); },
                 "[1280 first][1280 second]"},
        ItemCase{"form attribute becomes the Form item", "",
                 [](const LNDocument& d) {
                   LNForm form;
                   d.GetFormNote(&form);
                   return Texts(d, "Form") + "|" + form.GetName().str();
                 },
                 "Memo|Memo"},
        ItemCase{"note info", "",
                 [](const LNDocument& d) {
                   return d.GetUniversalID().GetText() + " " + std::to_string(d.GetNoteID()) + " " +
                          d.GetCreated().GetText().str() + " " +
                          d.GetLastModified().GetText().str();
                 },
                 "0A1B2C3D4E5F60718293A4B5C6D7E8F9 2298 03/04/2024 09:15:00 03/05/2024 10:15:00"},
        ItemCase{"updated by and revisions",
                 "<document form='Memo'><noteinfo noteid='8fa'/><updatedby><name>CN=Ann "
                 "Lee/O=Corp</name>"
                 "</updatedby><revisions><datetime>20240304T091500,00+01</datetime></revisions></"
                 "document>",
                 [](const LNDocument& d) {
                   return Texts(d, "$UpdatedBy") + " " + Times(d, "$Revisions");
                 },
                 "CN=Ann Lee/O=Corp type 1025: 03/04/2024 09:15:00 60"},
        ItemCase{"parent of a response",
                 "<document form='Reply' parent='11112222333344445555666677778888'><noteinfo "
                 "noteid='8fa'/>"
                 "</document>",
                 [](const LNDocument& d) { return RawValue(d, "$REF"); },
                 "0400"
                 "01000000"
                 "22221111"
                 "44443333"
                 "66665555"
                 "88887777"},
        ItemCase{"raw item data keeps its type",
                 "<item name='Body'><rawitemdata type='19'>AAEC/w==</rawitemdata></item>",
                 [](const LNDocument& d) { return RawValue(d, "Body"); },
                 "1900"
                 "000102FF"},
        ItemCase{"a mail kept as MIME becomes one MIME message item, lines ending in CR LF",
                 "<document form='Memo'><noteinfo noteid='8fa'/><item "
                 "name='Subject'><text>S</text></item>"
                 "<mime>\n<![CDATA[MIME-Version: 1.0\nContent-Type: text/html\n\n<p>a & "
                 "b</p>\n]]></mime>"
                 "</document>",
                 [](const LNDocument& d) {
                   LNItemArray items;
                   d.GetItems(&items, LNITEMTYPE_MIME_MESSAGE);
                   return std::to_string(items.GetCount()) + " " + items[0].GetName().str() + " " +
                          LNMimeItem(items[0]).GetMessage();
                 },
                 "1 Body MIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n<p>a & b</p>\r\n"},
        ItemCase{"an item holding <mime> is a MIME message item of that name",
                 "<item name='Body'><mime>Subject: x&#13;\n&#13;\nHi</mime></item>",
                 [](const LNDocument& d) { return RawValue(d, "Body"); },
                 "017F"
                 "5375626A6563743A20780D0A0D0A4869"},
        ItemCase{"sealed items make the document encrypted",
                 "<item name='Body' seal='true'><rawitemdata type='1'>AAEC</rawitemdata></item>",
                 [](const LNDocument& d) {
                   LNDocument copy = d;
                   bool decrypted = true;
                   try {
                     decrypted = copy.Decrypt() == LNNOERROR;
                   } catch (const LNError&) {
                     decrypted = false;
                   }
                   return std::string(d.IsEncrypted() ? "encrypted" : "clear") +
                          (decrypted ? " decrypted" : " not decrypted");
                 },
                 "encrypted not decrypted"}),
    [](const ::testing::TestParamInfo<ItemCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST_F(DxlTest, AttachmentsKeepTheirNameAndBytes) {
  ImportText(
      Database(Memo("<item name='$FILE'><object><file hosttype='bytearrayext' compression='none' "
                    "name='notes.txt'>"
                    "<created><datetime>20240304T091500,00+01</datetime></created>"
                    "<modified><datetime>20240304T091500,00+01</datetime></modified>"
                    "<filedata>\naGVsbG8g\nd29ybGQK\n</filedata></file></object></item>"
                    "<item name='$FILE'><object><file hosttype='bytearrayext' name='empty.bin'>"
                    "<filedata></filedata></file></object></item>")));
  LNDocument doc = Document();
  LNAttachmentArray attachments;
  ASSERT_EQ(doc.GetAttachments(&attachments), LNNOERROR);
  ASSERT_EQ(attachments.GetCount(), 2);
  EXPECT_EQ(attachments[0].GetAttachmentName().str(), "notes.txt");
  EXPECT_EQ(attachments[0].GetSize(), 12u);
  EXPECT_EQ(attachments[1].GetAttachmentName().str(), "empty.bin");
  EXPECT_EQ(attachments[1].GetSize(), 0u);
  std::string path = dir_ / "detached";
  ASSERT_EQ(attachments[0].Detach(path), LNNOERROR);
  EXPECT_EQ(testing_support::ReadFileBytes(path), "hello world\n");
  EXPECT_FALSE(doc.HasItem("$FILE"));
}

// Documents with attachments are written while the next ones are read, so
// their bytes wait in spool files meanwhile: each document keeps its own,
// however many wait and whatever their sizes.
TEST_F(DxlTest, EachDocumentKeepsItsOwnAttachmentBytes) {
  constexpr int kDocuments = 40;
  std::vector<std::string> contents;
  std::string documents;
  for (int i = 0; i < kDocuments; ++i) {
    std::string content(static_cast<size_t>(700 + 4093 * (i % 7)), static_cast<char>('a' + i % 26));
    content += "#" + std::to_string(i);
    contents.push_back(content);
    char noteid[16];
    std::snprintf(noteid, sizeof noteid, "%x", 0x8FA + 4 * i);
    documents += std::string("<document form='Memo'><noteinfo noteid='") + noteid +
                 "'/><item name='$FILE'><object><file hosttype='bytearrayext' name='part.txt'>"
                 "<filedata>\n" +
                 mime::EncodeBase64Text(content) +
                 "</filedata></file></object></item></document>\n";
  }
  ImportText(Database(documents));
  for (int i = 0; i < kDocuments; ++i) {
    SCOPED_TRACE("document " + std::to_string(i));
    LNAttachmentArray attachments;
    ASSERT_EQ(Document(static_cast<NOTEID>(0x8FA + 4 * i)).GetAttachments(&attachments), LNNOERROR);
    ASSERT_EQ(attachments.GetCount(), 1);
    std::string path = dir_ / ("detached" + std::to_string(i));
    ASSERT_EQ(attachments[0].Detach(path), LNNOERROR);
    EXPECT_EQ(testing_support::ReadFileBytes(path), contents[static_cast<size_t>(i)]);
  }
}

// MIME part items that cannot be read stay raw items (the mail reader
// takes them as no body): each such document is named, with how to export
// it. A document that has its <mime> too is not. What <mime> holds besides
// its text is left out. Each says so.
TEST_F(DxlTest, WhatIsNotTheMailsMimeSaysSo) {
  dxl::ImportSummary summary = ImportText(Database(
      Memo("<item name='Body'><rawitemdata type='19'>AAEC</rawitemdata></item>") +
      "<document form='Memo'><noteinfo noteid='8fe'/><item name='Body'><rawitemdata type='19'>AAEC"
      "</rawitemdata></item><mime>Subject: x\n\nHi<extra>y</extra></mime></document>"));
  std::string notes;
  for (const dxl::ImportNote& note : summary.Notes) notes += note.Text + "\n";
  EXPECT_NE(
      notes.find(
          "document 0A1B2C3D4E5F60718293A4B5C6D7E8F9: a MIME part item does not hold the lengths "
          "it declares, so its MIME part items were kept raw and its body was not imported; export "
          "the documents again with MIME as DXL"),
      std::string::npos)
      << notes;
  EXPECT_NE(
      notes.find("document 0A1B2C3D4E5F60718293A4B5C6D7E8F9: its Body (type 0x0019) stayed raw"),
      std::string::npos)
      << notes;
  EXPECT_EQ(notes.find("8FE"), std::string::npos) << notes;
  EXPECT_NE(notes.find("<extra> inside <mime> was not imported"), std::string::npos) << notes;
  LNItemArray items;
  Document(0x8FE).GetItems(&items, LNITEMTYPE_MIME_MESSAGE);
  ASSERT_EQ(items.GetCount(), 1);
  EXPECT_EQ(LNMimeItem(items[0]).GetMessage(), "Subject: x\r\n\r\nHi");
}

}  // namespace
