// Rich text: the element tree, its plain text, and the cursor over
// document links.
#include <gtest/gtest.h>

#include <string>

#include "tests/ln/store_fixture.h"

namespace {

using ln_testing::StoreTest;

// The element types of a tree in document order, as text.
void Walk(const std::vector<LNRTElement>& elements, std::string& out) {
  // The walk is pre-order: each element's type comes before the types of its children, so the
  // string lists the tree in document order.
  for (const LNRTElement& e : elements) {
    out += std::to_string(e.Type) + " ";
    Walk(e.Children, out);
  }
}

// The Body covers every element kind. There are three document links: one inside a section that
// names a view, one that names only a document key, and one given by explicit IDs with another
// replica ID.
constexpr const char* kBody = R"j({
  "replicaId": "85257A3B:00512E1F",
  "documents": [
    {"key": "m1", "form": "Memo", "attachments": [{"name": "a.pdf", "text": "%PDF"}],
     "items": {"Body": {"richtext": [
       "Hi Bob,",
       {"par": ["see ", {"text": "this", "bold": true, "italic": true, "color": "#FF0000", "size": 14,
                          "font": "Arial"},
                " and ", {"text": "our site", "link": "https://example.com/", "underline": true}],
        "align": "center"},
       {"table": [[["A1"], ["B1", "B1 second"]], [[], [{"par": [{"text": "B2", "strike": true}]}]]]},
       {"section": "Details", "body": ["Inside", {"doclink": {"document": "m2", "view": "($Inbox)",
                                                              "description": "In a section"}}]},
       {"image": {"format": "gif", "base64": "R0lGODlhAQABAAAAACw="}},
       {"doclink": {"document": "m2", "description": "Second"}},
       {"doclink": {"unid": "00112233445566778899AABBCCDDEEFF", "viewUnid": "FFEEDDCCBBAA99887766554433221100",
                    "replicaId": "11111111:22222222", "description": "Elsewhere"}},
       {"attachment": "a.pdf"},
       {"hr": true},
       ""
     ]}}},
    {"key": "m2", "form": "Memo", "items": {"Body": "plain text, not rich"}}
  ],
  "views": [{"name": "($Inbox)", "folder": true, "entries": ["m1", "m2"], "unid": "0000000A0000000B0000000C0000000D"}]
})j";

TEST_F(StoreTest, RichTextPlainText) {
  Open(kBody);
  LNMailMessage mail = Document(0x8FA);
  LNRichText body;
  ASSERT_EQ(mail.GetBody(&body), LNNOERROR);
  // Paragraphs, table cells and section titles each end in CRLF, and an empty cell gives an empty
  // line. The image, the links' descriptions, the attachment, the rule and the trailing empty
  // string add no text.
  EXPECT_EQ(body.GetText().str(),
            "Hi Bob,\r\nsee this and our site\r\nA1\r\nB1\r\nB1 second\r\n\r\nB2\r\n"
            "Details\r\nInside\r\n");
  // A text item read as rich text, and rich text read as text, are empty.
  LNRichText not_rich;
  // 0x8FE is the second document, m2, whose Body is plain text.
  Document(0x8FE).GetItem("Body", &not_rich);
  EXPECT_EQ(not_rich.GetText().str(), "");
  EXPECT_TRUE(not_rich.GetElements().empty());
  LNText not_text;
  // The rich Body read as LNText gives an empty string, not converted text.
  mail.GetItem("Body", &not_text);
  EXPECT_EQ(not_text.GetText().str(), "");
  EXPECT_EQ(LNRichText().GetText().str(), "");
}

TEST_F(StoreTest, RichTextElementTree) {
  Open(kBody);
  LNRichText body;
  Document(0x8FA).GetItem("Body", &body);
  std::string walk;
  Walk(body.GetElements(), walk);
  // The string has 34 types, the same count the unfiltered cursor walk must reach.
  EXPECT_EQ(walk, "1 2 1 2 2 2 3 2 4 5 6 1 2 6 1 2 1 2 5 6 6 1 2 7 1 2 41 8 41 41 9 10 1 2 ");
  // Top-level index 0 is "Hi Bob,", so index 1 is the centered paragraph. Inside it, child 1 is
  // "this" and child 3 is the link.
  const LNRTElement& par = body.GetElements()[1];
  EXPECT_EQ(par.Align, LNRTALIGN_CENTER);
  const LNRTElement& styled = par.Children[1];
  EXPECT_EQ(styled.Text, "this");
  // Each style flag is a separate bit, so bold plus italic is their OR.
  EXPECT_EQ(styled.Style, LNRTSTYLE_BOLD | LNRTSTYLE_ITALIC);
  // "#FF0000" becomes the 24-bit value 0xFF0000.
  EXPECT_EQ(styled.Color, 0xFF0000);
  EXPECT_EQ(styled.PointSize, 14);
  EXPECT_EQ(styled.Font, "Arial");
  const LNRTElement& link = par.Children[3];
  EXPECT_EQ(link.Url, "https://example.com/");
  // The underline is kept on the link's child text run, not on the link element itself.
  EXPECT_EQ(link.Children[0].Style, LNRTSTYLE_UNDERLINE);
  // Top level in order: 0 text, 1 paragraph, 2 table, 3 section, 4 image, 5 and 6 links, 7
  // attachment.
  const LNRTElement& image = body.GetElements()[4];
  EXPECT_EQ(image.Format, "gif");
  // Data holds the decoded image bytes, so its start is the format's signature.
  EXPECT_EQ(image.Data.substr(0, 6), "GIF89a");
  EXPECT_EQ(body.GetElements()[7].Text, "a.pdf");
}

TEST_F(StoreTest, CursorWalksDocumentLinks) {
  Open(kBody);
  LNDocument doc = Document(0x8FA);
  ASSERT_TRUE(doc.HasLinks());
  EXPECT_TRUE(doc.HasItem("$Links"));
  EXPECT_FALSE(Document(0x8FE).HasLinks());
  LNRichText body;
  ASSERT_EQ(doc.GetItem("Body", &body), LNNOERROR);
  LNRTCursor cursor;
  ASSERT_EQ(body.GetCursor(&cursor), LNNOERROR);
  // A new cursor points at no element until a Goto call succeeds.
  EXPECT_EQ(cursor.GetElement(), nullptr);

  std::vector<LNDocumentLink> links;
  LNDocumentLink link;
  // The filtered walk copies each match into link, and it goes down into the section body, so the
  // section's link comes first.
  for (LNSTATUS s = cursor.GotoFirst(LNRTTYPE_DOCUMENT_LINK, &link); s == LNNOERROR;
       s = cursor.GotoNext(LNRTTYPE_DOCUMENT_LINK, &link))
    links.push_back(link);
  ASSERT_EQ(links.size(), 3u);
  LNUniversalID m2 = Document(0x8FE).GetUniversalID();
  EXPECT_EQ(links[0].GetDescription().str(), "In a section");
  // The link in the section names a view and the key m2. These resolve to this store's replica ID,
  // that view's UNID and m2's UNID.
  EXPECT_EQ(links[0].GetLinkedDatabaseReplicaID().GetText(), "85257A3B:00512E1F");
  EXPECT_EQ(links[0].GetLinkedViewUniversalID().GetText(), "0000000A0000000B0000000C0000000D");
  EXPECT_EQ(links[0].GetLinkedDocumentUniversalID(), m2);
  EXPECT_EQ(links[1].GetDescription().str(), "Second");
  EXPECT_TRUE(links[1].GetLinkedViewUniversalID().IsNull());
  // The hex replica ID "11111111:22222222" splits at the colon into First and Second.
  EXPECT_EQ(links[2].GetLinkedDatabaseReplicaID().First, 0x11111111u);
  EXPECT_EQ(links[2].GetLinkedDatabaseReplicaID().Second, 0x22222222u);
  EXPECT_EQ(links[2].GetLinkedViewUniversalID().File[0], 0xFFEEDDCCu);
  // The 32-hex-digit UNID fills File[0], File[1], Note[0], Note[1] in 8-digit groups, so Note[1]
  // is the last group, CCDDEEFF.
  EXPECT_EQ(links[2].GetLinkedDocumentUniversalID().Note[1], 0xCCDDEEFFu);
  // Once the walk has run off the end, the cursor points at nothing, and asking for more still
  // reports not found.
  EXPECT_EQ(cursor.GetElement(), nullptr);
  EXPECT_EQ(cursor.GotoNext(LNRTTYPE_DOCUMENT_LINK, &link), LNWARN_NOT_FOUND);

  // Walking every element visits the whole tree in order.
  int count = 0;
  for (LNSTATUS s = cursor.GotoFirst(); s == LNNOERROR; s = cursor.GotoNext()) ++count;
  EXPECT_EQ(count, 34);
  // GotoFirst can take a type alone, with no output object, and then just positions the cursor.
  EXPECT_EQ(cursor.GotoFirst(LNRTTYPE_HORIZONTAL_RULE), LNNOERROR);
  EXPECT_EQ(cursor.GetElement()->Type, LNRTTYPE_HORIZONTAL_RULE);

  // An empty rich text has a cursor that finds nothing.
  LNRichText empty;
  // Reusing the cursor on an empty rich text points it at no elements.
  empty.GetCursor(&cursor);
  EXPECT_EQ(cursor.GotoFirst(LNRTTYPE_DOCUMENT_LINK, &link), LNWARN_NOT_FOUND);
}

TEST_F(StoreTest, DamagedRichTextRaisesANotesError) {
  // Raw bytes typed as rich text that are no element records.
  Open(R"j({"documents": [{"form": "Memo", "items": {"Body": {"raw": "AQID/w==", "type": 1},
    "Deep": {"raw": "AQABAA==", "type": 1}}}]})j");
  LNDocument doc = Document();
  for (const char* name : {"Body", "Deep"}) {
    LNRichText body;
    // Getting the item succeeds. The damage only shows when the bytes are parsed as elements.
    ASSERT_EQ(doc.GetItem(name, &body), LNNOERROR);
    try {
      body.GetText();
      // Reached only if GetText returned instead of throwing.
      FAIL() << name;
    } catch (const LNError& e) {
      EXPECT_EQ(e.GetStatus(), LNERR_ITEM_VALUE_DAMAGED);
    }
  }
}

// This test builds its own store and session, not the fixture's, because the item bytes are made
// by hand.
TEST(RichTextEncoding, NestingBeyondTheLimitIsDamage) {
  // 100 nested table cells, built by hand: type 6, length, payload.
  std::string value;
  // Each pass wraps the value in a new header: byte 6, byte 0, then the payload length as 4
  // little-endian bytes. The lengths go 0, 6, 12 and so on up to 594, and the result is 600 bytes.
  for (int i = 0; i < 100; ++i) {
    std::string outer;
    outer.push_back(6);
    outer.push_back(0);
    uint32_t n = static_cast<uint32_t>(value.size());
    for (int b = 0; b < 4; ++b) outer.push_back(static_cast<char>(n >> (8 * b)));
    value = outer + value;
  }
  testing_support::ScratchDir dir;
  std::string b64;
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // This is plain base64 with the standard alphabet and '=' padding. 600 bytes is a multiple of 3,
  // so here no padding is added.
  for (size_t i = 0; i < value.size(); i += 3) {
    uint32_t chunk = static_cast<unsigned char>(value[i]) << 16;
    if (i + 1 < value.size()) chunk |= static_cast<unsigned char>(value[i + 1]) << 8;
    if (i + 2 < value.size()) chunk |= static_cast<unsigned char>(value[i + 2]);
    b64 += kAlphabet[chunk >> 18];
    b64 += kAlphabet[(chunk >> 12) & 63];
    b64 += i + 1 < value.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    b64 += i + 2 < value.size() ? kAlphabet[chunk & 63] : '=';
  }
  ln::BuildStoreFromText(
      R"j({"documents": [{"items": {"Body": {"raw": ")j" + b64 + R"j(", "type": 1}}}]})j",
      dir / "deep.nsf");
  LNNotesSession session;
  session.Initialize();
  LNDatabase db;
  session.GetDatabase(dir / "deep.nsf", &db);
  ASSERT_EQ(db.Open(), LNNOERROR);
  LNDocument doc;
  db.GetDocument(0x8FA, &doc);
  doc.Open();
  LNRichText body;
  doc.GetItem("Body", &body);
  // 100 levels of nested cells are past what the decoder accepts, so reading the elements throws
  // instead of going deeper.
  EXPECT_THROW(body.GetElements(), LNError);
}

}  // namespace
