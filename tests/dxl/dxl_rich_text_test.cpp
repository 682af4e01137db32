// Each rich-text construct of DXL, imported into the store's rich-text
// model and read back as LNRichText elements; what the model cannot hold
// becomes text or a placeholder and a note of the import.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/dxl/dxl_fixture.h"

namespace {

using dxl_testing::Database;
using dxl_testing::DxlTest;
using dxl_testing::Memo;

// A compact picture of an element tree: par:center['a' 'b'{b,#FF0000}]...
std::string Describe(const std::vector<LNRTElement>& elements);

std::string DescribeOne(const LNRTElement& e) {
  static const char* const kAlign[] = {"", ":center", ":right", ":justify"};
  switch (e.Type) {
    case LNRTTYPE_PARAGRAPH:
      return std::string("par") + kAlign[e.Align & 3] + "[" + Describe(e.Children) + "]";
    case LNRTTYPE_STYLED_TEXT: {
      std::string style;
      if (e.Style & LNRTSTYLE_BOLD) style += ",b";
      if (e.Style & LNRTSTYLE_ITALIC) style += ",i";
      if (e.Style & LNRTSTYLE_UNDERLINE) style += ",u";
      if (e.Style & LNRTSTYLE_STRIKE) style += ",s";
      if (e.Color >= 0) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, ",#%06X", e.Color);
        style += buffer;
      }
      if (e.PointSize) style += "," + std::to_string(e.PointSize) + "pt";
      if (!e.Font.empty()) style += "," + e.Font;
      return "'" + e.Text + "'" + (style.empty() ? "" : "{" + style.substr(1) + "}");
    }
    case LNRTTYPE_URL_LINK:
      return "url(" + e.Url + ")[" + Describe(e.Children) + "]";
    case LNRTTYPE_TABLE:
      return "table[" + Describe(e.Children) + "]";
    case LNRTTYPE_TABLE_ROW:
      return "row[" + Describe(e.Children) + "]";
    case LNRTTYPE_TABLE_CELL:
      return "cell[" + Describe(e.Children) + "]";
    case LNRTTYPE_SECTION:
      return "section(" + e.Text + ")[" + Describe(e.Children) + "]";
    case LNRTTYPE_GRAPHIC:
      return "picture(" + e.Format + "," + std::to_string(e.Data.size()) + ")";
    case LNRTTYPE_ATTACHMENT:
      return "icon(" + e.Text + ")";
    case LNRTTYPE_HORIZONTAL_RULE:
      return "hr";
    case LNRTTYPE_DOCUMENT_LINK:
      return "doclink(" + e.LinkedReplica.GetText() + "," + e.LinkedView.GetText() + "," +
             e.LinkedDocument.GetText() + "," + e.Text + ")";
  }
  return "?";
}

std::string Describe(const std::vector<LNRTElement>& elements) {
  std::string text;
  for (const LNRTElement& e : elements) text += (text.empty() ? "" : " ") + DescribeOne(e);
  return text;
}

struct RichCase {
  const char* what;
  const char* richtext;  // the content of <richtext>
  const char* expected;
  const char* note;  // a note the import must give, or ""
};

class RichText : public DxlTest, public ::testing::WithParamInterface<RichCase> {};

TEST_P(RichText, BecomesTheStoreModel) {
  const RichCase& c = GetParam();
  dxl::ImportSummary summary = ImportText(Database(
      Memo(std::string("<item name='Body'><richtext>") + c.richtext + "</richtext></item>")));
  LNItem body;
  ASSERT_EQ(Document().GetItem("Body", &body), LNNOERROR);
  EXPECT_EQ(body.GetType(), LNITEMTYPE_RICHTEXT);
  EXPECT_EQ(Describe(LNRichText(body).GetElements()), c.expected) << c.what;
  std::string notes;
  for (const dxl::ImportNote& note : summary.Notes) notes += note.Text + "\n";
  if (*c.note)
    EXPECT_NE(notes.find(c.note), std::string::npos) << c.what << "\n" << notes;
  else
    EXPECT_EQ(notes, "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, RichText,
    ::testing::Values(
        RichCase{"plain paragraphs, blanks between them dropped",
                 "\n<par>one</par>\n<par/>\n<par>two</par>\n", "par['one'] par[] par['two']", ""},
        RichCase{
            "runs with every font attribute",
            "<par>a<run><font style='bold italic' color='red' size='12pt' name='Arial'/>b</run>"
            "<run><font style='underline strikethrough' color='#1A7F37'/>c</run></par>",
            "par['a' 'b'{b,i,#FF0000,12pt,Arial} 'c'{u,s,#1A7F37}]", ""},
        RichCase{"line break inside a paragraph", "<par>first<break/>second</par>",
                 "par['first\nsecond']", ""},
        RichCase{
            "paragraph definitions: alignment and lists",
            "<pardef id='1' align='center'/><pardef id='2' list='bullet'/><pardef id='3' "
            "list='number'/>"
            "<par def='1'>title</par><par def='2'>x</par><par def='2'>y</par>"
            "<par def='3'>first</par><par def='3'>second</par>",
            "par:center['title'] par['\u2022 x'] par['\u2022 y'] par['1. first'] par['2. second']",
            ""},
        RichCase{"table",
                 "<table><tablecolumn width='1in'/><tablecolumn width='1in'/>"
                 "<tablerow><tablecell><par>A</par></tablecell><tablecell><par>B</par></"
                 "tablecell></tablerow>"
                 "<tablerow><tablecell><par>C</par></tablecell><tablecell/></tablerow></table>",
                 "table[row[cell[par['A']] cell[par['B']]] row[cell[par['C']] cell[]]]", ""},
        RichCase{"section with its title as a server writes it",
                 "<section><sectiontitle><font style='bold'/><text>Details<break/>and "
                 "more</text></sectiontitle>"
                 "<par>inside</par></section>",
                 "section(Details and more)[par['inside']]", ""},
        RichCase{"section title as bare text, as hand-written DXL has it",
                 "<section><sectiontitle>Details</sectiontitle><par>inside</par></section>",
                 "section(Details)[par['inside']]", ""},
        RichCase{
            "formulas of a section and its computed title are left out, its content kept",
            "<section><sectiontitle><code event='value'><formula>\"Q\" + \"1\"</formula></code>"
            "</sectiontitle><code event='hidewhen'><formula>@True</formula></code>"
            "<par>inside</par></section>",
            "section()[par['inside']]", "a formula (<code>) in rich text was left out"},
        RichCase{"URL link",
                 "<par>see <urllink href='https://example.com/'><run><font style='bold'/>the site"
                 "</run></urllink>.</par>",
                 "par['see ' url(https://example.com/)['the site'{b}] '.']", ""},
        RichCase{"document, view and database links",
                 "<par><doclink document='0A1B2C3D4E5F60718293A4B5C6D7E8F9' "
                 "view='11112222333344445555666677778888' database='C1257A3B00512E1F' "
                 "description='the memo'/></par>"
                 "<par><databaselink database='85257A3B:00512E1F'>the archive</databaselink></par>",
                 "doclink(C1257A3B:00512E1F,11112222333344445555666677778888,"
                 "0A1B2C3D4E5F60718293A4B5C6D7E8F9,the memo) "
                 "doclink(85257A3B:00512E1F,00000000000000000000000000000000,"
                 "00000000000000000000000000000000,the archive)",
                 ""},
        RichCase{"horizontal rule inside a paragraph splits it",
                 "<pardef id='1' align='center'/><par def='1'>above<horizrule/>below</par>",
                 "par:center['above'] hr par:center['below']", ""},
        RichCase{"horizontal rule alone in its paragraph",
                 "<par>above</par><par><horizrule/></par><par>below</par>",
                 "par['above'] hr par['below']", ""},
        RichCase{"horizontal rule between paragraphs, as hand-written DXL has it",
                 "<par>above</par><horizrule/><par>below</par>", "par['above'] hr par['below']",
                 ""},
        RichCase{"pictures of each format split their paragraph",
                 "<par>before<picture width='1px' "
                 "height='1px'><gif>R0lGODlhAQABAAAAACw=</gif></picture>after</par>"
                 "<par><picture><jpeg>/9j/4AA=</jpeg></picture><picture><png>iVBORw0KGgo=</png></"
                 "picture></par>",
                 "par['before'] picture(gif,14) par['after'] picture(jpeg,5) picture(png,8)", ""},
        RichCase{"attachment icon",
                 "<par><attachmentref name='report.pdf' displayname='report.pdf'>"
                 "<picture><gif>R0lGODlhAQABAAAAACw=</gif></picture></attachmentref></par>",
                 "icon(report.pdf)", ""},
        RichCase{"a Notes bitmap becomes a placeholder and a note",
                 "<par>logo: <picture><notesbitmap>AAAA</notesbitmap></picture></par>",
                 "par['logo: [picture]']", "a <notesbitmap> picture became the text [picture]"},
        RichCase{
            "inside a link only text is taken: its picture left out, its paragraph and unknown "
            "element kept as their text without a note",
            "<par><doclink document='0A1B2C3D4E5F60718293A4B5C6D7E8F9' database='C1257A3B00512E1F'>"
            "<picture><gif>R0lGODlhAQABAAAAACw=</gif></picture><run>the </run><par>memo</par>"
            "<button>!</button></doclink></par>",
            "doclink(C1257A3B:00512E1F,00000000000000000000000000000000,"
            "0A1B2C3D4E5F60718293A4B5C6D7E8F9,the memo!)",
            ""},
        RichCase{"a table row outside a table keeps its text and is noted",
                 "<tablerow><tablecell><par>loose</par></tablecell></tablerow>", "par['loose']",
                 "a <tablerow> outside its table was kept as its text"},
        RichCase{"an unknown element keeps its text and is noted",
                 "<par>press <button>OK</button> now</par>", "par['press OK now']",
                 "a <button> in rich text was kept as its text"}),
    [](const ::testing::TestParamInfo<RichCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST_F(DxlTest, DocumentLinksMakeTheLinksItem) {
  ImportText(Database(
      Memo("<item name='Body'><richtext><par><doclink document='0A1B2C3D4E5F60718293A4B5C6D7E8F9' "
           "database='C1257A3B00512E1F'/></par></richtext></item>")));
  LNDocument doc = Document();
  EXPECT_TRUE(doc.HasLinks());
  LNItem links;
  ASSERT_EQ(doc.GetItem("$Links", &links), LNNOERROR);
  EXPECT_EQ(links.GetType(), LNITEMTYPE_NOTELINKS);
}

}  // namespace
