// Reading entities back: header fields, decoded content, part trees, and
// what Store makes of a message that Load read.
#include <gtest/gtest.h>

#include <string>

#include "mime/mime.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CMimeBody;
using mime::CMimeMessage;

// Each test gets its own guard_, constructed before the test body runs and destroyed after it.
class Load : public ::testing::Test {
 protected:
  mime_test::EnvironmentGuard guard_;
};

// The buffer is sized by GetLength and then cut to the count that Store returns, so a zero or
// negative count gives an empty string rather than a resize to a huge unsigned size.
std::string Stored(const CMimeBody& body) {
  std::string out(body.GetLength(), '\0');
  const std::int64_t n = body.Store(out.data(), out.size());
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// A null part yields "<no part>", so a missing part fails the comparison instead of crashing the
// test.
std::string Content(const CMimeBody* body) {
  return body ? body->GetDecodedContent() : "<no part>";
}

// A message in the layout Store writes reads back into the same tree, its
// contents decoded, and is stored again byte for byte.
TEST_F(Load, StoredMessageReadsBackToTheSameBytes) {
  CMimeMessage message;
  message.SetFieldValue("Subject", "Tree");
  message.SetFieldValue("Content-Type", "multipart/mixed");
  message.SetBoundary("outer");
  CMimeBody* related = message.CreatePart();
  related->SetFieldValue("Content-Type", "multipart/related");
  related->SetBoundary("inner");
  CMimeBody* html = related->CreatePart();
  html->SetFieldValue("Content-Type", "text/html; charset=\"UTF-8\"");
  html->SetFieldValue("Content-Transfer-Encoding", "quoted-printable");
  html->SetText("<p>caf\xC3\xA9 =</p>\r\n");
  CMimeBody* picture = related->CreatePart();
  picture->SetFieldValue("Content-Type", "image/gif");
  picture->SetFieldValue("Content-Transfer-Encoding", "base64");
  // The length is given explicitly because the bytes contain NULs; built from a plain C string, it
  // would stop after 7 characters.
  const std::string gif("GIF89a\x01\x00\x01\x00\x00\xff", 12);
  picture->SetContentFromBytes("a.gif", gif.data(), gif.size());
  CMimeBody* file = message.CreatePart();
  file->SetFieldValue("Content-Type", "application/pdf");
  file->SetFieldValue("Content-Transfer-Encoding", "base64");
  // 200 bytes encode to 268 base64 characters, so this content spans more than one encoded line.
  const std::string pdf(200, '\x7f');
  file->SetContentFromBytes("a.pdf", pdf.data(), pdf.size());
  const std::string bytes = Stored(message);

  CMimeMessage read;
  // Load returns how many bytes it consumed, so equality means the whole stored text was taken.
  EXPECT_EQ(read.Load(bytes), bytes.size());
  EXPECT_EQ(Stored(read), bytes);
  ASSERT_EQ(read.GetPartCount(), 2u);
  ASSERT_EQ(read.GetPart(0)->GetPartCount(), 2u);
  EXPECT_EQ(Content(read.GetPart(0)->GetPart(0)), "<p>caf\xC3\xA9 =</p>\r\n");
  EXPECT_EQ(Content(read.GetPart(0)->GetPart(1)), gif);
  EXPECT_EQ(Content(read.GetPart(1)), pdf);
}

// Content goes out as it came in, whatever line length or line ends its
// encoding has; only the delimiters are written anew, with CR LF.
TEST_F(Load, ContentIsStoredAsItWasRead) {
  // The base64 is split into two 4-character lines, and the text part has a bare LF and trailing
  // blanks. Store must reproduce both unchanged, while YWJj and ZGVm still decode to "abcdef".
  const std::string bytes =
      "Content-Type: multipart/signed; boundary=s\r\n\r\n"
      "--s\r\nContent-Transfer-Encoding: base64\r\n\r\nYWJj\r\nZGVm\r\n"
      "--s\r\nContent-Type: text/plain\r\n\r\nline\none  \r\n"
      "--s--\r\n";
  CMimeMessage message;
  message.Load(bytes);
  ASSERT_EQ(message.GetPartCount(), 2u);
  EXPECT_TRUE(message.GetPart(0)->IsContentEncoded());
  EXPECT_EQ(Content(message.GetPart(0)), "abcdef");
  EXPECT_EQ(Stored(message), bytes);
}

// What a stored message from elsewhere may hold: LF line ends, folded and
// repeated fields, a preamble and an epilogue, blanks after a delimiter.
TEST_F(Load, TakesLinesEndingInLfFoldedFieldsPreambleAndEpilogue) {
  const std::string bytes =
      "Received: one\n"
      "Received: two\n"
      "References: <a@x>\n"
      " <b@x>\n"
      "Content-Type: multipart/alternative;\n"
      "\tboundary=\"b1\"\n"
      "no field here\n"
      "\n"
      "This is a preamble.\n"
      "--b1  \n"
      "Content-Type: text/plain\n"
      "\n"
      "plain\n"
      "--b1\n"
      "Content-Type: text/html\n"
      "Content-Transfer-Encoding: base64\n"
      "\n"
      "PGI+aGk8L2I+\n"
      "--b1--\n"
      "epilogue\n";
  CMimeMessage message;
  message.Load(bytes);
  ASSERT_EQ(message.GetFields().size(), 4u);
  EXPECT_EQ(message.GetFields()[1].GetValue(), "two");
  // The folded value keeps its break, but it comes back as CR LF although the input used LF.
  EXPECT_EQ(message.GetFieldValue("References"), "<a@x>\r\n <b@x>");
  EXPECT_EQ(message.GetBoundary(), "b1");
  // The preamble becomes the multipart message's own content, without its final line end.
  EXPECT_EQ(Content(&message), "This is a preamble.");
  ASSERT_EQ(message.GetPartCount(), 2u);
  EXPECT_EQ(Content(message.GetPart(0)), "plain");
  EXPECT_EQ(Content(message.GetPart(1)), "<b>hi</b>");
  EXPECT_EQ(message.GetPart(1)->GetFieldValue("Content-Type"), "text/html");
}

// parts is the expected GetPartCount of the message, and first is compared only when parts is
// above zero.
struct OddCase {
  const char* name;
  std::string bytes;
  std::size_t parts;
  std::string content;  // of the message
  std::string first;    // content of the first part
};

class LoadOdd : public Load, public ::testing::WithParamInterface<OddCase> {};

TEST_P(LoadOdd, KeepsWhatItCan) {
  CMimeMessage message;
  message.Load(GetParam().bytes);
  EXPECT_EQ(message.GetPartCount(), GetParam().parts);
  EXPECT_EQ(Content(&message), GetParam().content);
  if (GetParam().parts > 0) {
    EXPECT_EQ(Content(message.GetPart(0)), GetParam().first);
  }
}

// Each level declares boundary b<i> and opens it with a delimiter that is never closed. For depth
// 1 this gives: Content-Type: multipart/mixed; boundary="b0", a blank line, --b0, a blank line,
// then "innermost".
std::string Nested(int depth) {
  std::string bytes;
  for (int i = 0; i < depth; ++i)
    bytes += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" +
             std::to_string(i) + "\r\n";
  return bytes + "\r\ninnermost";
}

// The lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadOdd,
    ::testing::Values(
        OddCase{"header_only", "Subject: x", 0, "", ""},
        OddCase{"no_header", "\r\nbody\r\n", 0, "body\r\n", ""},
        OddCase{"multipart_without_delimiter",
                "Content-Type: multipart/mixed; boundary=z\r\n\r\njust text\r\n", 0,
                "just text\r\n", ""},
        OddCase{"multipart_without_boundary", "Content-Type: multipart/mixed\r\n\r\ntext", 0,
                "text", ""},
        OddCase{"last_part_not_closed",
                "Content-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\n\r\nopen end", 1, "",
                "open end"},
        OddCase{"delimiter_with_text_after_is_content",
                "Content-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\n\r\n--zz\r\n--z--\r\n", 1,
                "", "--zz"},
        OddCase{"deep_nesting_stops", Nested(mime::kMaxLoadDepth + 3), 1, "", ""}),
    [](const ::testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

// Following first parts downward counts the multipart levels built. Exactly kMaxLoadDepth of them
// must exist, and the deepest body must keep the remaining levels as raw content that still
// contains "innermost".
TEST_F(Load, DeepNestingEndsAsContentAtTheLimit) {
  CMimeMessage message;
  message.Load(Nested(mime::kMaxLoadDepth + 3));
  const CMimeBody* body = &message;
  int depth = 0;
  while (body->GetPartCount() > 0) {
    body = body->GetPart(0);
    ++depth;
  }
  EXPECT_EQ(depth, mime::kMaxLoadDepth);
  EXPECT_NE(Content(body).find("innermost"), std::string::npos);
}

}  // namespace
