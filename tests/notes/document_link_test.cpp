// Document links: the NDL file that carries one, and the links a reader
// takes from a body.
#include "notes/document_link.h"

#include <gtest/gtest.h>

#include "ln/ln.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Hex text shorter than eight digits gets leading zeros, an empty text becomes all zeros, and text
// longer than eight digits is left as it is.
TEST(PadHex8, PadsToEightDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "00000000"},         {"A", "0000000A"},          {"512E1F", "00512E1F"},
      {"85257A3B", "85257A3B"}, {"123456789", "123456789"},
  };
  for (const auto& [text, padded] : cases) EXPECT_EQ(notes::PadHex8(text), padded) << text;
}

TEST(NdlFile, BytesOfTheFile) {
  notes::DocumentLink link;
  link.Replica = {0x85257A3B, 0x00512E1F};
  link.View = {{0x1, 0xABCDEF}, {0x8FA, 0x0}};
  link.Document = {{0x11223344, 0x55667788}, {0x99AABBCC, 0xDDEEFF00}};
  // The replica ID prints its second number first: {0x85257A3B, 0x00512E1F} becomes
  // "00512E1F:85257A3B".
  EXPECT_EQ(notes::NdlReplicaIdText(link.Replica), "00512E1F:85257A3B");
  // Each pair is printed second member first, padded to eight digits and prefixed with OF or ON.
  // {{0x1, 0xABCDEF}, {0x8FA, 0x0}} therefore gives OF00ABCDEF:00000001-ON00000000:000008FA.
  EXPECT_EQ(notes::NdlUniversalIdText(link.View), "OF00ABCDEF:00000001-ON00000000:000008FA");

  // The description "Budget – für 2011" is written in the ANSI code page.
  link.Description = "Budget \xE2\x80\x93 f\xC3\xBCr 2011";
  // Lines end in CRLF, with none after the closing tag. The REM line carries the description
  // converted from UTF-8 into the code page given.
  EXPECT_EQ(notes::MakeNdlText(link, sys::CodePage("windows-1252")),
            "<NDL>\r\n"
            "<REPLICA 00512E1F:85257A3B>\r\n"
            "<VIEW OF00ABCDEF:00000001-ON00000000:000008FA>\r\n"
            "<NOTE OF55667788:11223344-ONDDEEFF00:99AABBCC>\r\n"
            "<REM>Budget \x96 f\xFCr 2011</REM>\r\n"
            "</NDL>");
  // The file name is the number, written in decimal, followed by ".ndl".
  EXPECT_EQ(notes::NdlFileName(12), "12.ndl");
}

// SetUp starts a session for each test. Open builds a store from a JSON description, and Read
// fetches a document from it by note ID, so Open must run before Read.
class ReadDocumentLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Initialize(), LNNOERROR); }

  void Open(const std::string& description) {
    const std::string path = testing_support::MakeStore(dir_, "links.nsf", description);
    ASSERT_EQ(session_.GetDatabase(path, &db_), LNNOERROR);
    ASSERT_EQ(db_.Open(), LNNOERROR);
  }

  // EXPECT is used instead of ASSERT because ASSERT cannot be used in a function that returns a
  // value.
  notes::DocumentLinks Read(NOTEID note_id) {
    LNDocument document;
    EXPECT_EQ(db_.GetDocument(note_id, &document), LNNOERROR);
    EXPECT_EQ(document.Open(0), LNNOERROR);
    return notes::ReadDocumentLinks(document);
  }

  testing_support::ScratchDir dir_;
  LNNotesSession session_;
  LNDatabase db_;
};

// The links of a body in body order, and a body without links that lists
// none.
TEST_F(ReadDocumentLinksTest, LinksInBodyOrder) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "links", "Body": {"richtext": [
      {"doclink": {"unid": "FEDCBA9876543210FEDCBA9876543210", "replicaId": "11111111:22222222",
                   "description": "First"}},
      "between",
      {"doclink": {"unid": "0123456789ABCDEF0123456789ABCDEF", "description": "Second"}}]}}},
    {"form": "Memo", "items": {"Subject": "none", "Body": {"richtext": ["plain"]}}}]})");
  // The first document of the description is read at 0x8FA and the second at 0x8FE, four apart.
  const notes::DocumentLinks links = Read(0x8FA);
  EXPECT_TRUE(links.Listed);
  EXPECT_FALSE(links.Broken);
  ASSERT_EQ(links.Links.size(), 2u);
  EXPECT_EQ(links.Links[0].Description, "First");
  EXPECT_EQ(links.Links[0].Replica, (LNReplicaID{0x11111111, 0x22222222}));
  EXPECT_EQ(links.Links[1].Description, "Second");

  const notes::DocumentLinks none = Read(0x8FE);
  // A body without links must match a default DocumentLinks in every field, not only in having an
  // empty Links list.
  EXPECT_EQ(none, notes::DocumentLinks{});
}

}  // namespace
