/*
 * Tests rendering rich text as an HTML mail body. RenderRichTextElementsAsHtml takes a tree of
 * LNRTElement blocks, built here by small helpers, plus a note ID, and returns the HTML page with
 * the pictures it refers to by content ID. RenderRichTextAsHtml does the same from an item of a
 * stored note. The checks cover the markup of each kind of block, escaping of document text,
 * filtering of link addresses, and collecting or leaving out pictures by HtmlImageMode. They also
 * check that no line passes 998 bytes and that line breaks never change what is shown.
 */
#include "notes/rich_text_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/utf16.h"
#include "tests/ln/store_fixture.h"

namespace {

// Building blocks of element trees.
LNRTElement TextRun(std::string text, uint32_t style = 0) {
  // A text run carries style flags, or none by default.
  LNRTElement run;
  run.Type = LNRTTYPE_STYLED_TEXT;
  run.Text = std::move(text);
  run.Style = style;
  return run;
}

// A paragraph holds the given runs and is left-aligned unless told otherwise.
LNRTElement Paragraph(std::vector<LNRTElement> runs, uint8_t align = LNRTALIGN_LEFT) {
  LNRTElement p;
  p.Type = LNRTTYPE_PARAGRAPH;
  p.Align = align;
  p.Children = std::move(runs);
  return p;
}

// A URL link has one child run, which is its visible text.
LNRTElement Link(std::string url, std::string text) {
  LNRTElement link;
  link.Type = LNRTTYPE_URL_LINK;
  link.Url = std::move(url);
  link.Children.push_back(TextRun(std::move(text)));
  return link;
}

// Format names the picture type and Data holds its raw bytes.
LNRTElement Picture(std::string format, std::string bytes) {
  LNRTElement picture;
  picture.Type = LNRTTYPE_GRAPHIC;
  picture.Format = std::move(format);
  picture.Data = std::move(bytes);
  return picture;
}

// Rows are lists of cells, and each cell is a list of blocks; an empty list gives a cell with no
// children, as for r2c2 below.
LNRTElement Table(std::vector<std::vector<std::vector<LNRTElement>>> rows) {
  LNRTElement table;
  table.Type = LNRTTYPE_TABLE;
  for (auto& cells : rows) {
    LNRTElement row;
    row.Type = LNRTTYPE_TABLE_ROW;
    for (auto& blocks : cells) {
      LNRTElement cell;
      cell.Type = LNRTTYPE_TABLE_CELL;
      cell.Children = std::move(blocks);
      row.Children.push_back(std::move(cell));
    }
    table.Children.push_back(std::move(row));
  }
  return table;
}

// Builds any other kind of block, with Text for the kinds that show a title or name.
LNRTElement Block(LNRTTYPE type, std::string text = {}) {
  LNRTElement e;
  e.Type = type;
  e.Text = std::move(text);
  return e;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search restarts one byte after each hit, so overlapping matches are counted too.
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

// The text between <body> and </body> on one line: the line breaks after
// tags go, and those that stand for a blank in the text become blanks.
std::string BodyOf(const std::string& html) {
  size_t start = html.find("<body>\r\n");
  size_t end = html.rfind("</body>");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  // Eight is the length of "<body>\r\n", so the body starts right after that tag's line break.
  std::string body = html.substr(start + 8, end - start - 8);
  std::string joined;
  for (size_t pos = 0; pos < body.size(); ++pos) {
    if (body.compare(pos, 2, "\r\n") == 0) {
      if (pos > 0 && body[pos - 1] != '>') joined.push_back(' ');
      // Skips the '\n' of the pair; a lone '\n' is copied as it is.
      ++pos;
    } else {
      joined.push_back(body[pos]);
    }
  }
  return joined;
}

TEST(RenderRichTextAsHtml, TableLinkAndPictureSurvive) {
  // The explicit lengths keep the embedded zero byte, which would otherwise end the literal early.
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\x01\x02", 3);
  std::vector<LNRTElement> blocks = {
      Paragraph({TextRun("See "), Link("https://example.com/a?b=1&c=2", "the site"), TextRun(".")}),
      Table({{{Paragraph({TextRun("r1c1")})}, {Paragraph({TextRun("r1c2")})}},
             {{Paragraph({TextRun("r2c1")})}, {}}}),
      Picture("png", png),
      Picture("gif", "GIF89a"),
  };
  // 0x8FA becomes the eight-digit hex part of every content ID, as in image1.000008FA. Pictures
  // are numbered from 1 in body order.
  notes::RichTextHtml out = notes::RenderRichTextElementsAsHtml(blocks, 0x8FA);

  // rfind starting at position 0 matches only at the start, so this checks that the page begins
  // with the UTF-8 meta header.
  EXPECT_EQ(
      out.Html.rfind(
          "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", 0),
      0u);
  // The & in the link address comes out as &amp;, and each cell is a top-aligned td, the empty one
  // included. Each picture sits in its own div and points at its content ID.
  EXPECT_EQ(
      BodyOf(out.Html),
      "<div>See <a href=\"https://example.com/a?b=1&amp;c=2\">the site</a>.</div>"
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
      "<tr><td valign=\"top\"><div>r1c1</div></td><td valign=\"top\"><div>r1c2</div></td></tr>"
      "<tr><td valign=\"top\"><div>r2c1</div></td><td valign=\"top\"></td></tr>"
      "</table>"
      "<div><img src=\"cid:image1.000008FA@pellitrane\" alt=\"image1.png\"></div>"
      "<div><img src=\"cid:image2.000008FA@pellitrane\" alt=\"image2.gif\"></div>");
  // Each HtmlImage holds the content ID, the media type, the name used as alt and the bytes
  // unchanged, including the zero byte in png.
  ASSERT_EQ(out.Images.size(), 2u);
  EXPECT_EQ(out.Images[0],
            (notes::HtmlImage{"image1.000008FA@pellitrane", "image/png", "image1.png", png}));
  EXPECT_EQ(out.Images[1],
            (notes::HtmlImage{"image2.000008FA@pellitrane", "image/gif", "image2.gif", "GIF89a"}));
}

TEST(RenderRichTextAsHtml, StylesSectionsRulesAndIcons) {
  LNRTElement styled =
      TextRun("all", LNRTSTYLE_BOLD | LNRTSTYLE_ITALIC | LNRTSTYLE_UNDERLINE | LNRTSTYLE_STRIKE);
  // Color 0x00FF80 prints as #00FF80. The font name is wrapped in escaped single quotes.
  styled.Color = 0x00FF80;
  styled.PointSize = 14;
  styled.Font = "Times New Roman";
  LNRTElement section = Block(LNRTTYPE_SECTION, "Details");
  section.Children.push_back(Paragraph({TextRun("inside")}));
  LNRTElement doclink = Block(LNRTTYPE_DOCUMENT_LINK, "The plan");
  doclink.LinkedReplica = {0x85257A3B, 0x00512E1F};
  doclink.LinkedView = {{0x1, 0x2}, {0x3, 0x4}};
  doclink.LinkedDocument = {{0xA, 0xB}, {0xC, 0xD}};
  LNRTElement unnamed_link = Block(LNRTTYPE_DOCUMENT_LINK);
  unnamed_link.LinkedDocument = {{0xA, 0xB}, {0xC, 0xD}};

  std::vector<LNRTElement> blocks = {
      Paragraph({styled}, LNRTALIGN_CENTER),
      Paragraph({}),
      Paragraph({TextRun("one\r\ntwo\nthree")}, LNRTALIGN_RIGHT),
      section,
      Block(LNRTTYPE_HORIZONTAL_RULE),
      Block(LNRTTYPE_ATTACHMENT, "a.pdf"),
      doclink,
      unnamed_link,
  };
  // Style flags nest as b, i, u, s inside the span, and an empty paragraph becomes
  // <div><br></div>. CRLF and a bare LF inside a run both become <br>. A section's title becomes a
  // bold first line. A document link keeps the order of the replica numbers, unlike the NDL text;
  // a link without a title reads "Document link", with sixteen zeros for its replica and 0 for its
  // view.
  EXPECT_EQ(BodyOf(notes::RenderRichTextElementsAsHtml(blocks, 4).Html),
            "<div style=\"text-align:center\"><span style=\"color:#00FF80;font-size:14pt;"
            "font-family:&#39;Times New Roman&#39;;\"><b><i><u><s>all</s></u></i></b></span></div>"
            "<div><br></div>"
            "<div style=\"text-align:right\">one<br>two<br>three</div>"
            "<div class=\"section\"><div><b>Details</b></div><div>inside</div></div>"
            "<hr>"
            "<div class=\"attachment\">&#128206; a.pdf</div>"
            "<div><a href=\"notes:///85257A3B00512E1F/0000000100000002000000030000000"
            "4/0000000A0000000B0000000C0000000D\">The plan</a></div>"
            "<div><a href=\"notes:///0000000000000000/0/0000000A0000000B0000000C0000000D\">"
            "Document link</a></div>");
}

TEST(RenderRichTextAsHtml, NoDocumentTextAddsMarkup) {
  // The same hostile text goes into a run, a link's text, a section title, an attachment name, a
  // document link title and a table cell, six places in all. Each of them must come out fully
  // escaped.
  const std::string evil = "<script>alert('x')</script>\"&";
  LNRTElement styled = TextRun(evil);
  styled.Font = "Arial'; background:url(http://x/) \"><script>";
  LNRTElement section = Block(LNRTTYPE_SECTION, evil);
  LNRTElement doclink = Block(LNRTTYPE_DOCUMENT_LINK, evil);
  std::vector<LNRTElement> blocks = {
      Paragraph({styled, Link("http://x/\"onmouseover=\"alert(1)", evil)}),
      section,
      Block(LNRTTYPE_ATTACHMENT, evil),
      doclink,
      Table({{{Paragraph({TextRun(evil)})}}}),
      Paragraph({TextRun(std::string("nul\0bell\x07 bad\xFF", 14))}),
  };
  std::string html = notes::RenderRichTextElementsAsHtml(blocks, 1).Html;
  // No "<script" may appear anywhere, whichever place the text went into.
  EXPECT_EQ(Count(html, "<script"), 0u) << html;
  EXPECT_EQ(Count(html, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;"), 6u) << html;
  // The font name keeps only what a font name needs.
  EXPECT_NE(html.find("font-family:&#39;Arial backgroundurlhttpx script&#39;;"), std::string::npos)
      << html;
  // The quotes inside the link address are escaped, so the address cannot end the href attribute
  // early.
  EXPECT_NE(html.find("href=\"http://x/&quot;onmouseover=&quot;alert(1)\""), std::string::npos)
      << html;
  // Control characters go; a byte that is not UTF-8 becomes U+FFFD.
  EXPECT_NE(html.find("<div>nulbell bad\xEF\xBF\xBD</div>"), std::string::npos) << html;
}

TEST(SafeLinkAddress, KeepsOnlySchemesThatCannotRunCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.com/x", "https://example.com/x"},
      {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
      {"mailto:ann@example.com", "mailto:ann@example.com"},
      {"notes://server/db.nsf", "notes://server/db.nsf"},
      {"  ftp://host/file  ", "ftp://host/file"},
      {"www.example.com/a:b", "www.example.com/a:b"},  // no scheme: kept
      {"/relative/path", "/relative/path"},
      {"javascript:alert(1)", ""},
      {"JavaScript:alert(1)", ""},
      {" java\tscript:alert(1)", ""},
      {"java\nscript:alert(1)", ""},
      {"vbscript:msgbox(1)", ""},
      {"data:text/html;base64,PHNjcmlwdD4=", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& [url, safe] : cases) EXPECT_EQ(notes::SafeLinkAddress(url), safe) << url;

  // A link that may not be followed still shows its text.
  std::vector<LNRTElement> blocks = {Paragraph({Link("javascript:alert(1)", "click")})};
  // With the address refused, the anchor is dropped and only its text remains.
  EXPECT_EQ(BodyOf(notes::RenderRichTextElementsAsHtml(blocks, 1).Html), "<div>click</div>");
}

// kOmit writes no img element and collects no pictures.
TEST(RenderRichTextAsHtml, OmitModeLeavesPicturesOut) {
  std::vector<LNRTElement> blocks = {Paragraph({TextRun("a")}), Picture("jpeg", "\xFF\xD8\xFF")};
  notes::RichTextHtml out =
      notes::RenderRichTextElementsAsHtml(blocks, 1, notes::HtmlImageMode::kOmit);
  EXPECT_EQ(BodyOf(out.Html), "<div>a</div>");
  EXPECT_TRUE(out.Images.empty());
  // A picture without bytes or of an unknown format is left out too.
  out = notes::RenderRichTextElementsAsHtml({Picture("png", ""), Picture("bmp", "BM")}, 1);
  EXPECT_EQ(BodyOf(out.Html), "");
  EXPECT_TRUE(out.Images.empty());
}

TEST(RenderRichTextAsHtml, LinesStayShortWithoutChangingWhatIsShown) {
  std::string words;
  // 400 short words make one run far longer than a line may be.
  for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i) + " ";
  // 3000 x's without a blank force breaks inside a single word.
  std::string long_word(3000, 'x');
  long_word += "\xC3\xA9";  // a two-byte character is never split
  std::vector<LNRTElement> blocks = {Paragraph({TextRun(words)}), Paragraph({TextRun(long_word)})};
  std::string html = notes::RenderRichTextElementsAsHtml(blocks, 1).Html;
  size_t start = 0;
  while (start < html.size()) {
    size_t end = html.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    // 998 bytes between line breaks is the mail line limit the output must keep.
    EXPECT_LE(end - start, 998u);
    start = end + 2;
  }
  // Blanks became line breaks (white space to HTML); the long word is broken
  // inside <wbr> tags only.
  std::string expected_words;
  for (int i = 0; i < 400; ++i) expected_words += "word" + std::to_string(i) + " ";
  std::string blanks, unbroken;
  // Replacing each CRLF with a blank must give back the words as written, which shows that each
  // break in them stands where a blank was.
  for (size_t pos = 0; pos < html.size(); ++pos) {
    if (html.compare(pos, 2, "\r\n") == 0) {
      blanks += ' ';
      ++pos;
    } else {
      blanks.push_back(html[pos]);
    }
  }
  for (size_t pos = 0; pos < html.size(); ++pos) {
    // Dropping every "<wbr\r\n>" must give back the long word whole. pos += 6, together with the
    // loop's ++pos, skips all seven bytes of the tag.
    if (html.compare(pos, 7, "<wbr\r\n>") == 0)
      pos += 6;
    else
      unbroken.push_back(html[pos]);
  }
  EXPECT_NE(blanks.find(expected_words), std::string::npos);
  EXPECT_NE(unbroken.find(long_word), std::string::npos);
}

// A long word of characters of one to four bytes, escaped ones among them,
// is broken only between characters and keeps every one of them.
TEST(RenderRichTextAsHtml, LongWordsBreakBetweenCharactersOnly) {
  // Units of one to four bytes, and two units that are escaped on output, check that a break never
  // falls inside a multi-byte character or an entity.
  for (const std::string unit :
       {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x&", "\xC3\xA9<"}) {
    std::string word;
    while (word.size() < 2500) word += unit;
    const std::string html =
        notes::RenderRichTextElementsAsHtml({Paragraph({TextRun(word)})}, 1).Html;
    // SanitizeUtf8 leaving the page unchanged shows that every character sequence is still whole
    // after the breaks.
    EXPECT_EQ(sys::SanitizeUtf8(html), html) << unit;
    std::string unbroken;
    for (size_t pos = 0; pos < html.size(); ++pos) {
      if (html.compare(pos, 7, "<wbr\r\n>") == 0)
        pos += 6;
      else
        unbroken.push_back(html[pos]);
    }
    // The escaped word must survive, not the raw one, because & and < are written as entities.
    EXPECT_NE(unbroken.find(notes::EscapeHtml(word)), std::string::npos) << unit;
    for (size_t start = 0, end; (end = html.find("\r\n", start)) != std::string::npos;
         start = end + 2)
      EXPECT_LE(end - start, 998u) << unit;
  }
}

// StoreTest supplies Open, Document and db_, used to read notes from a store built from JSON.
class RenderStoredRichText : public ln_testing::StoreTest {};

TEST_F(RenderStoredRichText, RendersTheBodyItemOfAnOpenNote) {
  Open(R"({"documents": [
    {"form": "Memo", "items": {"Subject": "x", "Body": {"richtext": [
      {"par": ["Hi ", {"text": "Bob", "bold": true}, {"text": "site", "link": "https://example.com"}]},
      {"image": {"format": "gif", "base64": "R0lGODlh"}},
      {"table": [[["a"], ["b"]]]},
      {"image": {"format": "png", "base64": "iVBORw0K"}}]}}},
    {"form": "Memo", "items": {"Subject": "y", "Body": "plain text"}},
    {"form": "Memo", "items": {"Subject": "z", "Body": {"raw": "AAECAwQF", "type": 1}}}
  ]})");
  // 0x8FA, 0x8FE and 0x902 are the first, second and third documents of the description, four
  // apart.
  LNDocument doc = Document(0x8FA);
  // The note ID passed last again forms the content IDs of the pictures.
  notes::RichTextHtml out =
      notes::RenderRichTextAsHtml(db_.GetDatabaseHandle(), doc.GetNoteHandle(), 0x8FA);
  EXPECT_NE(out.Html.find("<div>Hi <b>Bob</b><a href=\"https://example.com\">site</a></div>"),
            std::string::npos)
      << out.Html;
  EXPECT_NE(out.Html.find("<td valign=\"top\">"), std::string::npos);
  ASSERT_EQ(out.Images.size(), 2u);
  // The stored base64 of the GIF reads back as the bytes asserted here. Pictures are taken in body
  // order; the table between them does not count.
  EXPECT_EQ(out.Images[0].Data, "GIF89a");
  EXPECT_EQ(out.Images[0].ContentId, "image1.000008FA@pellitrane");
  EXPECT_EQ(out.Images[1].MediaType, "image/png");
  EXPECT_EQ(out.Images[1].Data, "\x89PNG\r\n");

  // Failures give no text and no pictures: no handles, no such item, an
  // item that is not rich text, damaged rich text.
  const auto empty = [](const notes::RichTextHtml& r) {
    return r.Html.empty() && r.Images.empty();
  };
  EXPECT_TRUE(empty(notes::RenderRichTextAsHtml(nullptr, doc.GetNoteHandle(), 0x8FA)));
  EXPECT_TRUE(empty(notes::RenderRichTextAsHtml(db_.GetDatabaseHandle(), nullptr, 0x8FA)));
  // The optional item name selects an item other than Body; a name that does not exist gives an
  // empty result.
  EXPECT_TRUE(empty(notes::RenderRichTextAsHtml(db_.GetDatabaseHandle(), doc.GetNoteHandle(), 0x8FA,
                                                notes::HtmlImageMode::kContentId, "NoSuchItem")));
  LNDocument plain = Document(0x8FE);
  // A Body of plain text is not rich text, and the raw value of type 1 in the third document
  // stands for damaged rich text.
  EXPECT_TRUE(
      empty(notes::RenderRichTextAsHtml(db_.GetDatabaseHandle(), plain.GetNoteHandle(), 0x8FE)));
  LNDocument damaged = Document(0x902);
  EXPECT_TRUE(
      empty(notes::RenderRichTextAsHtml(db_.GetDatabaseHandle(), damaged.GetNoteHandle(), 0x902)));
}

}  // namespace
