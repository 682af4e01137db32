// Every DXL file of the example export (examples/dxl-export) is valid
// against tests/dxl/dxl_examples.dtd, the part of the published Domino DTD
// that the examples use: the examples must look like what a server writes.
// A failure names the file, the line and what libxml2's validator found.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PELLITRANE_SOURCE_DIR) / "examples/dxl-export";
const fs::path kDtd = fs::path(PELLITRANE_SOURCE_DIR) / "tests/dxl/dxl_examples.dtd";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct DtdFree {
  void operator()(xmlDtd* dtd) const { xmlFreeDtd(dtd); }
};
struct ParserFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
struct ValidFree {
  void operator()(xmlValidCtxt* ctxt) const { xmlFreeValidCtxt(ctxt); }
};

// Collects libxml2's messages as "FILE:LINE: message" while it lives.
class Messages {
 public:
  Messages() { xmlSetStructuredErrorFunc(this, &Messages::Collect); }
  ~Messages() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  const std::string& Text() const { return text_; }

 private:
  static void Collect(void* self, xmlError* error) {
    std::string& text = static_cast<Messages*>(self)->text_;
    text +=
        error->file ? fs::path(error->file).lexically_relative(kExamples).string() : "(no file)";
    text += ":" + std::to_string(error->line) + ": " + (error->message ? error->message : "?");
    if (text.empty() || text.back() != '\n') text += '\n';
  }

  std::string text_;
};

// What the validator says about `doc` against the subset ("" when valid);
// a document that could not be read says so.
std::string Problems(xmlDoc* doc, const Messages& messages) {
  static const std::unique_ptr<xmlDtd, DtdFree> dtd(xmlParseDTD(nullptr, BAD_CAST kDtd.c_str()));
  if (!dtd) return "the DTD subset " + kDtd.string() + " cannot be read\n" + messages.Text();
  if (!doc) return "not well-formed XML\n" + messages.Text();
  std::unique_ptr<xmlValidCtxt, ValidFree> valid(xmlNewValidCtxt());
  if (xmlValidateDtd(valid.get(), doc, dtd.get()) == 1 && messages.Text().empty()) return "";
  return messages.Text().empty() ? "not valid\n" : messages.Text();
}

// Reads a file as the validator sees it: no network, no entity expansion.
std::string ProblemsOfFile(const fs::path& path) {
  Messages messages;
  std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlCtxtReadFile(parser.get(), path.c_str(), nullptr, XML_PARSE_NONET));
  return Problems(doc.get(), messages);
}

std::string ProblemsOfText(const std::string& text) {
  Messages messages;
  std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                        (kExamples / "inline.dxl").c_str(), nullptr, XML_PARSE_NONET));
  return Problems(doc.get(), messages);
}

std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(kExamples, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".dxl")
      files.push_back(it->path().lexically_relative(kExamples).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

class DxlExample : public ::testing::TestWithParam<std::string> {};

TEST_P(DxlExample, IsValidAgainstTheDominoDtd) {
  EXPECT_EQ(ProblemsOfFile(kExamples / GetParam()), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Dxl, DxlExample, ::testing::ValuesIn(ExampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(DxlExamples, AreThere) { EXPECT_FALSE(ExampleFiles().empty()) << kExamples; }

// The check finds what the examples once got wrong, with the line.
struct InvalidCase {
  const char* what;
  const char* body;      // the content of a document's Body item
  const char* expected;  // in the validator's message
};

class DxlSubset : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(DxlSubset, RefusesWhatAServerDoesNotWrite) {
  const InvalidCase& c = GetParam();
  std::string text =
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<database xmlns='http://www.lotus.com/dxl' version='9.0'>\n"
      "<document form='Memo'>\n"
      "<noteinfo noteid='8fa' unid='0A1B2C3D4E5F60718293A4B5C6D7E8F9'/>\n"
      "<item name='Body'>" +
      std::string(c.body) + "</item>\n</document>\n</database>\n";
  std::string problems = ProblemsOfText(text);
  EXPECT_NE(problems.find("inline.dxl:5: "), std::string::npos) << c.what << "\n" << problems;
  EXPECT_NE(problems.find(c.expected), std::string::npos) << c.what << "\n" << problems;
}

INSTANTIATE_TEST_SUITE_P(
    Dxl, DxlSubset,
    ::testing::Values(
        InvalidCase{"a rule outside a paragraph", "<richtext><horizrule/></richtext>", "richtext"},
        InvalidCase{"bare text as a section title",
                    "<richtext><section><sectiontitle>Method</sectiontitle></section></richtext>",
                    "sectiontitle"},
        InvalidCase{"an element the subset does not know",
                    "<richtext><par><button/></par></richtext>", "button"},
        InvalidCase{"an attribute the subset does not know", "<text colour='red'>x</text>",
                    "colour"}),
    [](const ::testing::TestParamInfo<InvalidCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST(DxlSubset, WantsTheMimeBeforeTheItems) {
  std::string problems = ProblemsOfText(
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<database xmlns='http://www.lotus.com/dxl'>\n"
      "<document form='Memo'>\n"
      "<noteinfo/>\n"
      "<item name='Subject'><text>Hi</text></item>\n"
      "<mime><![CDATA[MIME-Version: 1.0\n\nHi\n]]></mime>\n"
      "</document>\n</database>\n");
  EXPECT_NE(problems.find("inline.dxl:3: "), std::string::npos) << problems;
  EXPECT_NE(problems.find("document"), std::string::npos) << problems;
}

}  // namespace
