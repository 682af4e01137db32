// Input the importer cannot take is refused with the file, line and element
// and what is wrong; the store is then left as it was. Untrusted XML never
// expands entities, loads files or nests without bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "dxl/attribute_limit.h"
#include "dxl/dxl_error.h"
#include "dxl/xml_stream.h"
#include "tests/dxl/dxl_fixture.h"

namespace {

using dxl_testing::Database;
using dxl_testing::DxlTest;
using dxl_testing::Memo;

struct RefusalCase {
  const char* what;
  std::string dxl;
  long line;
  const char* element;
  const char* problem;  // contained in the message
};

class Refusal : public DxlTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, NamesFileLineAndElementAndKeepsTheStore) {
  const RefusalCase& c = GetParam();
  const std::string store = dir_ / "store.nsf";
  testing_support::WriteFileBytes(store, "the old store");
  std::string input = Write("export.dxl", c.dxl);
  dxl::ImportOptions options;
  options.Inputs = {input};
  options.StorePath = store;
  try {
    dxl::ImportDxl(options);
    ADD_FAILURE() << c.what << ": imported";
  } catch (const dxl::DxlError& e) {
    EXPECT_EQ(e.File(), input) << c.what;
    EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.what();
    EXPECT_EQ(e.Element(), c.element) << c.what << ": " << e.what();
    EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << c.what << ": " << e.what();
  }
  EXPECT_EQ(testing_support::ReadFileBytes(store), "the old store") << c.what;
}

std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<x>";
    close += "</x>";
  }
  return Database(
      Memo("<item name='Body'><richtext><par>" + open + close + "</par></richtext></item>"));
}

// `count` attributes: " a0='v' a1='v' ...".
std::string Attributes(int count) {
  std::string attributes;
  for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "='v'";
  return attributes;
}

// A Memo whose Subject item (on line 6) carries `count` attributes (its
// name among them), after text that looks like attributes but is none: a
// comment, a processing instruction, CDATA and attribute values over
// several lines.
std::string ManyAttributes(int count) {
  const std::string lookalikes = Attributes(300);
  return "<?xml version='1.0'?>\n<!--" + lookalikes + "\n-->\n<database title='a=b\nc=d'>" +
         "<?pi" + lookalikes + "?><![CDATA[<x" + lookalikes + ">]]>" +
         Memo("<item name='Subject'" + Attributes(count - 1) + "><text>Hello</text></item>") +
         "</database>\n";
}

std::string DeepTables(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<table><tablerow><tablecell>";
    close += "</tablecell></tablerow></table>";
  }
  return Database(Memo("<item name='Body'><richtext>" + open + close + "</richtext></item>"));
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, Refusal,
    ::testing::Values(
        RefusalCase{"not well-formed", "<database>\n<document>\n</database>\n", 3, "document",
                    "not well-formed XML"},
        RefusalCase{"entity expansion",
                    "<?xml version='1.0'?>\n<!DOCTYPE database [\n<!ENTITY a 'aaaaaaaaaa'>\n"
                    "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>\n]>\n<database>&b;</database>\n",
                    3, "", "entity declarations are not accepted"},
        RefusalCase{
            "external entity",
            "<?xml version='1.0'?>\n<!DOCTYPE database [\n"
            "<!ENTITY secret SYSTEM 'file:///etc/passwd'>\n]>\n<database>&secret;</database>\n",
            3, "", "entity declarations are not accepted"},
        RefusalCase{"nesting without bound", Nested(300), 5, "x", "nest deeper than 200"},
        RefusalCase{"rich text deeper than the store takes", DeepTables(25), 5, "tablecell",
                    "rich text nests deeper"},
        RefusalCase{"compressed attachment",
                    Database(Memo(
                        "<item name='$FILE'><object>\n<file hosttype='msdos' compression='huffman' "
                        "name='a.pdf'><filedata>AAAA</filedata></file></object></item>")),
                    6, "file", "export the DXL again with uncompressed attachments"},
        RefusalCase{
            "attachment data that is not base64",
            Database(Memo("<item name='$FILE'><object><file hosttype='msdos' name='a.pdf'>\n"
                          "<filedata>AA*A</filedata></file></object></item>")),
            6, "filedata", "not base64"},
        RefusalCase{
            "a date-time that is not one",
            Database(Memo(
                "<item name='PostedDate'>\n<datetime>20110231T090000,00+01</datetime></item>")),
            6, "datetime", "not a DXL date-time: \"20110231T090000,00+01\""},
        RefusalCase{"a number that is not one",
                    Database(Memo("<item name='Size'>\n<number>12 kB</number></item>")), 6,
                    "number", "not a number"},
        RefusalCase{"an element with more attributes than the parser takes in linear time",
                    ManyAttributes(257), 6, "item", "more than 256 attributes in one element"},
        RefusalCase{"200,000 attributes, refused before the parser reads them",
                    ManyAttributes(200000), 6, "item", "more than 256 attributes"},
        RefusalCase{"another kind of XML", "<?xml version='1.0'?>\n<html><body/></html>\n", 2,
                    "html", "not a DXL export of documents"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST_F(DxlTest, AttributesAreCountedOnlyInStartTags) {
  ImportText(ManyAttributes(256));
  EXPECT_EQ(LNMailMessage(Document()).GetSubject().GetText().str(), "Hello");
}

std::string Utf16LittleEndian(const std::string& ascii) {
  std::string utf16 = "\xFF\xFE";
  for (char c : ascii) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  return utf16;
}

// The count holds across pieces cut anywhere: in a name, a value, a comment
// marker, a UTF-16 unit.
TEST(AttributeLimit, CountsTheSameInPiecesOfAnySize) {
  for (const bool utf16 : {false, true}) {
    for (const size_t piece : {1, 2, 3, 7, 4096}) {
      for (const int count : {256, 257}) {
        SCOPED_TRACE(std::string(utf16 ? "UTF-16" : "UTF-8") + ", pieces of " +
                     std::to_string(piece) + ", " + std::to_string(count) + " attributes");
        const std::string text =
            utf16 ? Utf16LittleEndian(ManyAttributes(count)) : ManyAttributes(count);
        dxl::AttributeLimit limit(dxl::kMaxAttributes);
        std::optional<dxl::AttributeLimit::Excess> excess;
        for (size_t at = 0; at < text.size() && !excess; at += piece)
          excess = limit.Scan(text.data() + at, std::min(piece, text.size() - at));
        ASSERT_EQ(excess.has_value(), count > dxl::kMaxAttributes);
        if (excess) {
          EXPECT_EQ(excess->Line, 6);
          EXPECT_EQ(excess->Element, "item");
        }
      }
    }
  }
}

TEST_F(DxlTest, AttributesOfUtf16InputAreCountedToo) {
  for (const int count : {256, 257}) {
    SCOPED_TRACE(count);
    // UTF-16LE with its byte-order mark; the text is ASCII.
    const std::string input = Write("utf16.dxl", Utf16LittleEndian(ManyAttributes(count)));
    dxl::ImportOptions options;
    options.Inputs = {input};
    options.StorePath = dir_ / "store.nsf";
    if (count == 256) {
      EXPECT_NO_THROW(dxl::ImportDxl(options));
      continue;
    }
    try {
      dxl::ImportDxl(options);
      ADD_FAILURE() << "imported";
    } catch (const dxl::DxlError& e) {
      EXPECT_EQ(e.Line(), 6) << e.what();
      EXPECT_EQ(e.Element(), "item") << e.what();
    }
  }
}

TEST_F(DxlTest, MissingInputIsRefusedByName) {
  dxl::ImportOptions options;
  options.Inputs = {dir_ / "nowhere.dxl"};
  options.StorePath = dir_ / "store.nsf";
  EXPECT_THROW(dxl::ImportDxl(options), dxl::DxlError);
  EXPECT_FALSE(std::filesystem::exists(options.StorePath));
}

}  // namespace
