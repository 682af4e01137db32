// Entities: fields and parameters, headers, content, part trees, boundaries,
// the environment's tables and the serialised layout.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "mime/mime.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CMimeBody;
using mime::CMimeField;
using mime::CMimeHeader;
using mime::CMimeMessage;
using mime::MimeEnvironment;
using mime_test::StoreExact;

// Every test here runs while guard_ is held, and many of them change MimeEnvironment settings or
// tables.
class Entity : public ::testing::Test {
 protected:
  mime_test::EnvironmentGuard guard_;
};

// Reads a fixture file whole in binary mode; if the file cannot be opened, the result is an empty
// string.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(PELLITRANE_SOURCE_DIR) + "/tests/mime/fixtures/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Fields and parameters ----

TEST_F(Entity, FieldStoresNameColonBlankValueCrLf) {
  CMimeField field("Subject", "Hello");
  // 7 for the name, 5 for the value and 4 for ": " and CRLF, giving 16.
  EXPECT_EQ(field.GetLength(), 7u + 5 + 4);
  char out[32];
  ASSERT_EQ(field.Store(out, sizeof out), 16u);
  EXPECT_EQ(std::string(out, 16), "Subject: Hello\r\n");
}

TEST_F(Entity, FieldWritesNothingBelowNameLengthPlusFour) {
  CMimeField field("Name", "");
  char out[16];
  // A room of 7 is below the 8 that the name and the four fixed characters need, so nothing is
  // written.
  EXPECT_EQ(field.Store(out, 7), 0u);
  ASSERT_EQ(field.Store(out, 8), 8u);
  EXPECT_EQ(std::string(out, 8), "Name: \r\n");
  CMimeField longer("Name", "value");
  // With a room of 10, eight characters are fixed and two remain for the value.
  ASSERT_EQ(longer.Store(out, 10), 10u);  // the value is cut to what fits
  EXPECT_EQ(std::string(out, 10), "Name: va\r\n");
}

TEST_F(Entity, SetParameterAppendsAQuotedParameter) {
  CMimeField field("Content-Type", "text/plain");
  // The value comes first and the parameter name second.
  field.SetParameter("UTF-8", "charset");
  EXPECT_EQ(field.GetValue(), "text/plain; charset=\"UTF-8\"");
  field.SetParameter("a.txt", "name");
  EXPECT_EQ(field.GetValue(), "text/plain; charset=\"UTF-8\"; name=\"a.txt\"");
}

TEST_F(Entity, SetParameterReplacesOnlyItsOwnParameter) {
  CMimeField field("Content-Type", "multipart/mixed; boundary=\"old\"; name=\"n\"");
  // The existing parameter is replaced where it stands, and the parameters after it keep their
  // place.
  field.SetParameter("new", "boundary");
  EXPECT_EQ(field.GetValue(), "multipart/mixed; boundary=\"new\"; name=\"n\"");
  field.SetParameter("m", "name");
  EXPECT_EQ(field.GetValue(), "multipart/mixed; boundary=\"new\"; name=\"m\"");

  CMimeField tokens("Content-Type", "text/plain; charset=us-ascii; format=flowed");
  tokens.SetParameter("UTF-8", "charset");
  // An unquoted token is replaced by a quoted value.
  EXPECT_EQ(tokens.GetValue(), "text/plain; charset=\"UTF-8\"; format=flowed");

  CMimeField upper("Content-Type", "text/plain; CHARSET=\"a\"");
  upper.SetParameter("b", "charset");
  // Names are matched without regard to case, and the spelling already in the field is kept.
  EXPECT_EQ(upper.GetValue(), "text/plain; CHARSET=\"b\"");

  CMimeField suffix("Content-Type", "x/y; xname=\"1\"; name=\"2\"");
  suffix.SetParameter("3", "name");
  // "xname" does not match "name"; only a whole parameter name matches.
  EXPECT_EQ(suffix.GetValue(), "x/y; xname=\"1\"; name=\"3\"");
}

TEST_F(Entity, ParametersInsideQuotedStringsAreNotParameters) {
  CMimeField field("Content-Disposition", "attachment; title=\"a; name=b\"");
  // Text inside a quoted string is not searched for parameters.
  EXPECT_EQ(field.GetParameter("name"), "");
  field.SetParameter("n", "name");
  EXPECT_EQ(field.GetValue(), "attachment; title=\"a; name=b\"; name=\"n\"");
  // GetParameter returns the quoted contents without their quotes.
  EXPECT_EQ(field.GetParameter("title"), "a; name=b");
}

TEST_F(Entity, SetParameterQuotingRules) {
  // A value already in quotes is kept as it is, a single opening or closing quote is completed,
  // and a lone quote or an empty value becomes "".
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "\"plain\""}, {"\"already\"", "\"already\""},
      {"\"open", "\"open\""}, {"close\"", "\"close\""},
      {"\"", "\"\""},         {"", "\"\""}};
  for (const auto& [value, quoted] : cases) {
    CMimeField field("X", "v");
    field.SetParameter(value, "p");
    EXPECT_EQ(field.GetValue(), std::string("v; p=") + quoted) << value;
  }
}

TEST_F(Entity, GetParameterStripsQuotes) {
  CMimeField field("Content-Type", "text/plain; charset=\"UTF-8\"; format=flowed;  Name = \"x y\"");
  // Names match without regard to case, blanks around '=' are allowed, and quotes are stripped.
  EXPECT_EQ(field.GetParameter("charset"), "UTF-8");
  EXPECT_EQ(field.GetParameter("FORMAT"), "flowed");
  EXPECT_EQ(field.GetParameter("name"), "x y");
  EXPECT_EQ(field.GetParameter("missing"), "");
  // "text" appears in the value but is not a parameter, so the result is empty.
  EXPECT_EQ(CMimeField("X", "text/plain").GetParameter("text"), "");
}

// ---- Headers ----

TEST_F(Entity, HeaderKeepsOrderAndReplacesInPlaceWithoutCase) {
  CMimeHeader header;
  header.SetFieldValue("From", "a");
  header.SetFieldValue("To", "b");
  header.SetFieldValue("Subject", "c");
  // The name matches "From" without regard to case, and the new field replaces it in place, taking
  // the new spelling, value and charset.
  header.SetField(CMimeField("FROM", "z", "utf-8"));
  ASSERT_EQ(header.GetFields().size(), 3u);
  EXPECT_EQ(header.GetFields()[0].GetName(), "FROM");
  EXPECT_EQ(header.GetFields()[0].GetValue(), "z");
  EXPECT_EQ(header.GetFields()[0].GetCharset(), "utf-8");
  ASSERT_NE(header.GetField("subject"), nullptr);
  EXPECT_EQ(header.GetField("subject")->GetValue(), "c");
  EXPECT_EQ(header.GetField("Cc"), nullptr);
  EXPECT_EQ(StoreExact(header), "FROM: z\r\nTo: b\r\nSubject: c\r\n\r\n");
  // 9 + 7 + 12 for the three fields plus 2 for the empty line make 30.
  EXPECT_EQ(header.GetLength(), 30u);
}

TEST_F(Entity, HeaderThatDoesNotFitWritesNothing) {
  CMimeHeader header;
  header.SetFieldValue("A", "1");
  header.SetFieldValue("B", "2");
  char out[32];
  // Storing is all or nothing: a room of 9 holds "A: 1\r\n" but not the second field, 13 holds
  // both fields but not the empty line, and 14 fits exactly.
  EXPECT_EQ(header.Store(out, 9), 0);   // the second field does not fit
  EXPECT_EQ(header.Store(out, 13), 0);  // the empty line does not fit
  EXPECT_EQ(header.Store(out, 14), 14);
  CMimeHeader empty;
  // A header without fields is just the empty line.
  EXPECT_EQ(StoreExact(empty), "\r\n");
}

TEST_F(Entity, SetCharsetAddsTheParameterOrAPlainTextType) {
  CMimeHeader header;
  // With no Content-Type, a text/plain type is added with the default charset "UTF-8".
  header.SetCharset();
  EXPECT_EQ(header.GetFieldValue("Content-Type"), "text/plain; charset=\"UTF-8\"");
  CMimeHeader html;
  html.SetFieldValue("Content-Type", "text/html");
  html.SetCharset();
  EXPECT_EQ(html.GetFieldValue("Content-Type"), "text/html; charset=\"UTF-8\"");
  // Setting the charset again replaces the parameter.
  html.SetCharset("iso-8859-1");
  EXPECT_EQ(html.GetFieldValue("Content-Type"), "text/html; charset=\"iso-8859-1\"");
}

TEST_F(Entity, SetNameUsesTheExtensionTable) {
  // Extensions are matched without regard to case, only the part after the last dot counts, and
  // anything unknown gives application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {{"a.xml", "application/xml"},
                                                       {"a.doc", "application/msword"},
                                                       {"a.rtf", "application/rtf"},
                                                       {"a.xls", "application/vnd.ms-excel"},
                                                       {"a.ppt", "application/vnd.ms-powerpoint"},
                                                       {"a.pdf", "application/pdf"},
                                                       {"a.zip", "application/zip"},
                                                       {"a.jpeg", "image/jpeg"},
                                                       {"a.jpg", "image/jpeg"},
                                                       {"a.gif", "image/gif"},
                                                       {"a.tif", "image/tiff"},
                                                       {"a.tiff", "image/tiff"},
                                                       {"a.wav", "audio/basic"},
                                                       {"a.mp3", "audio/basic"},
                                                       {"a.mpg", "video/mpeg"},
                                                       {"a.mpeg", "video/mpeg"},
                                                       {"REPORT.PDF", "application/pdf"},
                                                       {"x.tar.JPG", "image/jpeg"},
                                                       {"a.tar.gz", "application/octet-stream"},
                                                       {"noextension", "application/octet-stream"},
                                                       {"trailing.", "application/octet-stream"}};
  for (const auto& [name, type] : cases) {
    CMimeHeader header;
    header.SetName(name);
    EXPECT_EQ(header.GetFieldValue("Content-Type"), std::string(type) + "; name=\"" + name + "\"")
        << name;
  }
  CMimeHeader existing;
  existing.SetFieldValue("Content-Type", "application/octet-stream");
  // An existing Content-Type is kept, and the encoded-word name is added as given.
  existing.SetName("=?utf-8?B?YS5wZGY=?=");
  EXPECT_EQ(existing.GetFieldValue("Content-Type"),
            "application/octet-stream; name=\"=?utf-8?B?YS5wZGY=?=\"");
}

TEST_F(Entity, MainAndMediaType) {
  CMimeHeader header;
  // Without a Content-Type the main type is "text".
  EXPECT_EQ(header.GetMainType(), "text");
  EXPECT_EQ(header.GetMediaType(), mime::kMediaText);
  // The main type comes back as written and is compared without regard to case, parameters are
  // ignored, and unknown types or a value without a slash give kMediaUnknown.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"text/plain", "text", mime::kMediaText},
      {"IMAGE/png", "IMAGE", mime::kMediaImage},
      {"audio/basic", "audio", mime::kMediaAudio},
      {"video/mpeg", "video", mime::kMediaVideo},
      {"Application/pdf", "Application", mime::kMediaApplication},
      {"multipart/mixed; boundary=\"x\"", "multipart", mime::kMediaMultipart},
      {"message/rfc822", "message", mime::kMediaMessage},
      {"x-custom/thing", "x-custom", mime::kMediaUnknown},
      {"weird", "weird", mime::kMediaUnknown}};
  for (const auto& [value, main, media] : cases) {
    header.SetFieldValue("Content-Type", value);
    EXPECT_EQ(header.GetMainType(), main) << value;
    EXPECT_EQ(header.GetMediaType(), media) << value;
  }
}

// ---- Boundaries ----

// "__=_Part_Boundary_" NNN "_" DDDDDD "." DDDDDD; returns NNN or empty.
std::string BoundaryCounter(const std::string& boundary) {
  const std::string prefix = "__=_Part_Boundary_";
  // The expected length is 18 for the prefix, 3 for the counter, 1 for '_', 6 digits, 1 for '.'
  // and 6 digits, so 35.
  if (boundary.size() != prefix.size() + 3 + 1 + 6 + 1 + 6 ||
      boundary.compare(0, prefix.size(), prefix) != 0)
    return {};
  const std::string rest = boundary.substr(prefix.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    // Positions 3 and 10 of the rest must be '_' and '.', and every other position must be a
    // digit.
    if ((i == 3 && rest[i] != '_') || (i == 10 && rest[i] != '.') || (i != 3 && i != 10 && !digit))
      return {};
  }
  return rest.substr(0, 3);
}

TEST_F(Entity, BoundariesCarryTheCountersOneToNineAndThenOneAgain) {
  // The counter runs from 001 to 009 and then starts again at 001.
  const char* expected[] = {"001", "002", "003", "004", "005", "006",
                            "007", "008", "009", "001", "002"};
  for (const char* counter : expected) {
    CMimeHeader header;
    header.SetBoundary();
    const std::string boundary = header.GetBoundary();
    EXPECT_EQ(BoundaryCounter(boundary), counter) << boundary;
    // SetBoundary without an argument generates the boundary and writes a multipart/mixed type
    // carrying it.
    EXPECT_EQ(header.GetFieldValue("Content-Type"),
              "multipart/mixed; boundary=\"" + boundary + "\"");
  }
}

TEST_F(Entity, EachThreadCountsItsOwnBoundaries) {
  // Workers writing messages at the same time each start at 001 and count
  // on their own, whatever the other thread has written meanwhile.
  auto counters = [] {
    std::vector<std::string> seen;
    for (int i = 0; i < 500; ++i) {
      CMimeHeader header;
      header.SetBoundary();
      seen.push_back(BoundaryCounter(header.GetBoundary()));
    }
    return seen;
  };
  std::vector<std::string> expected;
  // The expected counter for round i is "00" followed by i % 9 + 1.
  for (int i = 0; i < 500; ++i) expected.push_back("00" + std::to_string(i % 9 + 1));
  std::vector<std::string> first, second;
  // The two threads run at the same time, and each must see the same sequence from 001.
  std::thread a([&] { first = counters(); });
  std::thread b([&] { second = counters(); });
  a.join();
  b.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

TEST_F(Entity, RandomDigitsStayWithinSixDigits) {
  for (int i = 0; i < 200; ++i) {
    const int r = MimeEnvironment::Get().NextRandom();
    EXPECT_GE(r, 0);
    // Every value must lie between 0 and 32767.
    EXPECT_LE(r, 32767);
  }
}

TEST_F(Entity, SetBoundaryMakesTheTypeMultipartOrKeepsAMultipartOne) {
  CMimeHeader text;
  text.SetFieldValue("Content-Type", "text/plain; charset=\"x\"");
  text.SetBoundary("b1");
  // A type that is not multipart is replaced whole by multipart/mixed, and its parameters are
  // dropped.
  EXPECT_EQ(text.GetFieldValue("Content-Type"), "multipart/mixed; boundary=\"b1\"");

  CMimeHeader related;
  related.SetFieldValue("Content-Type", "multipart/related; type=\"text/html\"");
  related.SetBoundary("b2");
  // A multipart type is kept with its parameters and the boundary is appended; a second call
  // replaces only the boundary.
  EXPECT_EQ(related.GetFieldValue("Content-Type"),
            "multipart/related; type=\"text/html\"; boundary=\"b2\"");
  related.SetBoundary("b3");
  EXPECT_EQ(related.GetFieldValue("Content-Type"),
            "multipart/related; type=\"text/html\"; boundary=\"b3\"");

  CMimeHeader bare;
  bare.SetFieldValue("Content-Type", "MULTIPART ");
  bare.SetBoundary("b4");
  // "MULTIPART " counts as multipart despite its case and trailing blank, and it is kept as
  // written.
  EXPECT_EQ(bare.GetFieldValue("Content-Type"), "MULTIPART ; boundary=\"b4\"");

  CMimeHeader lookalike;
  lookalike.SetFieldValue("Content-Type", "multipartial/x");
  lookalike.SetBoundary("b5");
  // "multipartial" is not multipart, so the type is replaced.
  EXPECT_EQ(lookalike.GetFieldValue("Content-Type"), "multipart/mixed; boundary=\"b5\"");

  CMimeHeader none;
  none.SetFieldValue("Subject", "s");
  none.SetBoundary("b6");
  // A missing Content-Type is added after the existing fields.
  EXPECT_EQ(none.GetFields().back().GetName(), "Content-Type");
  EXPECT_EQ(none.GetFieldValue("Content-Type"), "multipart/mixed; boundary=\"b6\"");
  EXPECT_EQ(none.GetBoundary(), "b6");
}

// ---- Content ----

TEST_F(Entity, SetTextCopiesAndKeepsAZeroByte) {
  CMimeBody body;
  EXPECT_EQ(body.SetText("abc"), 3);
  ASSERT_EQ(body.GetContentLength(), 3u);
  // The content is stored with a zero byte after its length, so reading one byte past it is valid
  // here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.GetContent()), 4),
            std::string("abc\0", 4));
  // The second argument limits how many bytes are taken.
  EXPECT_EQ(body.SetText("abcdef", 2), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.GetContent())), "ab");
  // A zero byte inside the text is kept, and the length counts it.
  EXPECT_EQ(body.SetText(std::string("x\0y", 3)), 3);
  EXPECT_EQ(body.GetContentLength(), 3u);
  EXPECT_EQ(body.SetText(""), 0);
  // Empty text leaves no content: the pointer is null and the length is 0.
  EXPECT_EQ(body.GetContent(), nullptr);
  EXPECT_EQ(body.GetContentLength(), 0u);
}

TEST_F(Entity, SetContentFromBytesTakesOnlySizesAboveZeroAndBelowTheLimit) {
  const std::string small = "data";
  CMimeBody empty;
  // A size of 0 is refused, yet the name parameter is still written to Content-Type.
  EXPECT_FALSE(empty.SetContentFromBytes("none.txt", small.data(), 0));
  EXPECT_EQ(empty.GetContent(), nullptr);
  EXPECT_EQ(empty.GetParameter("Content-Type", "name"), "none.txt");

  std::string big(mime::kMaxContentBytes, 'x');
  CMimeBody at_limit;
  at_limit.SetFieldValue("Content-Type", "application/octet-stream");
  // A size equal to kMaxContentBytes is refused, and one byte less is accepted below.
  EXPECT_FALSE(at_limit.SetContentFromBytes("big.bin", big.data(), big.size()));
  EXPECT_EQ(at_limit.GetContentLength(), 0u);
  EXPECT_EQ(at_limit.GetParameter("Content-Type", "name"), "big.bin");

  CMimeBody below;
  EXPECT_TRUE(below.SetContentFromBytes("big.bin", big.data(), big.size() - 1));
  EXPECT_EQ(below.GetContentLength(), mime::kMaxContentBytes - 1);
  // Accepted content also ends with a zero byte after its last byte.
  EXPECT_EQ(below.GetContent()[below.GetContentLength()], 0);

  CMimeBody kept;
  kept.SetText("old");
  EXPECT_FALSE(kept.SetContentFromBytes("x", small.data(), 0));
  // A refused call keeps the content set earlier.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.GetContent())), "old");
}

// Content read as the part is stored, in pieces of any size, gives the
// bytes of the same content held whole, with either line end, and the
// estimate covers it; LF lines are listed as one span.
TEST_F(Entity, ReadContentStoresLikeHeldContent) {
  for (std::size_t length : {1u, 56u, 57u, 58u, 200u, 1000u}) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 29 + length);
    CMimeBody held;
    held.SetFieldValue("Content-Transfer-Encoding", "base64");
    ASSERT_TRUE(held.SetContentFromBytes("f.bin", bytes.data(), bytes.size()));
    for (std::size_t piece : {1u, 7u, 57u, 64u, 1000u}) {
      for (auto line_end : {mime::Base64LineEnd::kCrLf, mime::Base64LineEnd::kLf}) {
        CMimeBody read;
        read.SetFieldValue("Content-Transfer-Encoding", "base64");
        // The reader is given a put callback and delivers the declared length in pieces of the
        // chosen size.
        ASSERT_TRUE(read.SetContentReader("f.bin", length, [&](const mime::ContentPut& put) {
          for (std::size_t at = 0; at < length; at += piece)
            put(reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                std::min(piece, length - at));
        }));
        std::string expected(held.GetLength(), '\0');
        // The held body, stored with the same line end, gives the bytes that the read body must
        // match.
        expected.resize(
            static_cast<std::size_t>(held.Store(expected.data(), expected.size(), line_end)));
        std::vector<CMimeBody::Span> spans;
        std::string out(read.GetLength(), '\0');
        // Store returns the number of bytes written, or a negative value on failure, and lists the
        // positions of the base64 content in spans.
        const std::int64_t n = read.Store(out.data(), out.size(), line_end, &spans);
        ASSERT_GT(n, 0);
        out.resize(static_cast<std::size_t>(n));
        ASSERT_EQ(out, expected) << length << " " << piece;
        if (line_end == mime::Base64LineEnd::kLf) {
          // With LF line ends the content forms one span, and it ends where the output ends.
          ASSERT_EQ(spans.size(), 1u);
          EXPECT_EQ(spans[0].Offset + spans[0].Size, out.size());
          std::string lf_lines = mime_test::Base64(bytes);
          std::erase(lf_lines, '\r');
          EXPECT_EQ(out.substr(spans[0].Offset, spans[0].Size), lf_lines);
        }
      }
    }
  }
}

// A reader that gives another number of bytes than it said fails the
// store; content that is not base64 is not taken.
TEST_F(Entity, ReadContentRefusals) {
  const std::string bytes = "abcdef";
  // The reader gives 6 bytes while 5 or 7 were declared.
  for (std::size_t said : {5u, 7u}) {
    CMimeBody body;
    body.SetFieldValue("Content-Transfer-Encoding", "base64");
    ASSERT_TRUE(body.SetContentReader("f.bin", said, [&](const mime::ContentPut& put) {
      put(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }));
    // Sixteen spare bytes make sure the failure comes from the mismatch, not from lack of room.
    std::string out(body.GetLength() + 16, '\0');
    EXPECT_EQ(body.Store(out.data(), out.size()), -1) << said;
  }
  CMimeBody text;
  text.SetFieldValue("Content-Transfer-Encoding", "8bit");
  text.SetText("kept");
  // Content with the 8bit encoding is not taken from a reader.
  EXPECT_FALSE(text.SetContentReader("f.txt", 6, [](const mime::ContentPut&) {}));
  CMimeBody empty;
  empty.SetFieldValue("Content-Transfer-Encoding", "base64");
  // A declared length of 0 is refused.
  EXPECT_FALSE(empty.SetContentReader("f.bin", 0, [](const mime::ContentPut&) {}));
  // The text set before the refused reader is still there.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.GetContent())), "kept");
}

TEST_F(Entity, SetContentFromBytesNamesThePartAfterTheLastBackslash) {
  const std::string bytes = "%PDF";
  CMimeBody body;
  // The name is cut after the last backslash, and the type comes from its extension.
  EXPECT_TRUE(body.SetContentFromBytes("C:\\Temp\\temp\\report.pdf", bytes.data(), bytes.size()));
  EXPECT_EQ(body.GetFieldValue("Content-Type"), "application/pdf; name=\"report.pdf\"");
  CMimeBody word;
  word.SetContentFromBytes("=?utf-8?B?YS9i?=", bytes.data(), bytes.size());  // "/" is no separator
  EXPECT_EQ(word.GetParameter("Content-Type", "name"), "=?utf-8?B?YS9i?=");
}

// ---- Parts ----

TEST_F(Entity, PartsAreOwnedEnumeratedAndCleared) {
  CMimeMessage message;
  EXPECT_EQ(message.FindFirstPart(), nullptr);
  // The message owns each part and returns a plain pointer to it; parts are listed in the order
  // they were created.
  CMimeBody* a = message.CreatePart();
  CMimeBody* b = message.CreatePart("image");
  EXPECT_EQ(message.GetPartCount(), 2u);
  EXPECT_EQ(message.FindFirstPart(), a);
  EXPECT_EQ(message.FindNextPart(), b);
  EXPECT_EQ(message.FindNextPart(), nullptr);
  // Once the end of the list is reached, further calls keep returning null.
  EXPECT_EQ(message.FindNextPart(), nullptr);
  message.SetFieldValue("Subject", "s");
  message.SetText("text");
  // Clear removes parts, fields and content, and iteration finds nothing afterwards.
  message.Clear();
  EXPECT_EQ(message.GetPartCount(), 0u);
  EXPECT_EQ(message.GetFields().size(), 0u);
  EXPECT_EQ(message.GetContent(), nullptr);
  EXPECT_EQ(message.FindNextPart(), nullptr);
}

// ---- Serialisation ----

TEST_F(Entity, PartWithoutFieldsAndContentIsALoneCrLf) {
  CMimeBody body;
  // A part without fields or content stores only the empty line that ends its header.
  EXPECT_EQ(StoreExact(body), "\r\n");
  EXPECT_EQ(body.GetLength(), 2u);
}

TEST_F(Entity, TwoPartMessageLayout) {
  // The time zone is fixed so the stored date, and with it the whole message, can match the
  // fixture byte for byte.
  mime_test::ScopedTimeZone utc("UTC");
  CMimeMessage message;
  ASSERT_TRUE(message.SetDate(2009, 3, 5, 14, 7, 9));
  message.SetFieldValue("From", "=?utf-8?B?QWxpY2UgPGFsaWNlQGV4YW1wbGUuY29tPg==?=");
  message.SetFieldValue("To", "=?utf-8?B?Qm9iIDxib2JAZXhhbXBsZS5jb20+?=");
  message.SetFieldValue("Subject", "=?utf-8?B?R3LDvMOfZQ==?=");
  message.SetFieldValue("Content-Type", "multipart/mixed");
  // A fixed boundary keeps the output the same from run to run.
  message.SetBoundary("__=_Part_Boundary_001_012345.006789");

  CMimeBody* text = message.CreatePart();
  text->SetFieldValue("Content-Type", "text/plain");
  text->SetCharset();
  text->SetFieldValue("Content-Transfer-Encoding", "8bit");
  text->SetText("Hello Bob,\r\nsee the attachment.\r\n");

  std::string attachment;
  for (int i = 0; i < 256; ++i) attachment += static_cast<char>(i);
  for (int i = 0; i < 3; ++i) attachment += "notes.txt body\r\n";
  CMimeBody* file = message.CreatePart();
  file->SetFieldValue("Content-Transfer-Encoding", "base64");
  file->SetFieldValue("Content-Type", "application/octet-stream");
  // The Content-Type set just before is kept, and the name parameter is added to it.
  file->SetContentFromBytes("=?utf-8?B?bm90ZXMudHh0?=", attachment.data(), attachment.size());

  std::int64_t n = 0;
  const std::string out = StoreExact(message, &n);
  EXPECT_EQ(out, Fixture("two_part_message.eml"));
  // GetLength may be larger than what Store writes, but never smaller.
  EXPECT_GE(static_cast<std::int64_t>(message.GetLength()), n);
}

// Stored with LF base64 lines, the same message differs only in its
// base64 content, here and in nested parts: the text part, the header and
// the delimiters keep CR LF.
TEST_F(Entity, LfBase64LinesChangeOnlyTheBase64Content) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  CMimeMessage message;
  message.SetFieldValue("Subject", "lf");
  message.SetFieldValue("Content-Type", "multipart/mixed");
  message.SetBoundary("outer");
  CMimeBody* text = message.CreatePart();
  text->SetFieldValue("Content-Transfer-Encoding", "8bit");
  text->SetText("one\r\ntwo\r\n");
  CMimeBody* related = message.CreatePart();
  related->SetFieldValue("Content-Type", "multipart/related");
  related->SetBoundary("inner");
  // One base64 part goes directly under the message and another under the nested related part.
  for (CMimeBody* parent : {static_cast<CMimeBody*>(&message), related}) {
    CMimeBody* file = parent->CreatePart();
    file->SetFieldValue("Content-Transfer-Encoding", "base64");
    ASSERT_TRUE(file->SetContentFromBytes("f.bin", bytes.data(), bytes.size()));
  }
  const std::string crlf = StoreExact(message);
  const std::string crlf_lines = mime_test::Base64(bytes);
  std::string lf_lines = crlf_lines;
  std::erase(lf_lines, '\r');
  std::string expected = crlf;
  // Each CRLF base64 block is replaced by its LF form, and the search continues from the point of
  // replacement.
  for (std::size_t at = expected.find(crlf_lines); at != std::string::npos;
       at = expected.find(crlf_lines, at))
    expected.replace(at, crlf_lines.size(), lf_lines);
  // This check ensures the replacement found at least one block.
  ASSERT_NE(expected, crlf);

  const std::uint64_t length = message.GetLength();
  std::string out(length, '\0');
  std::vector<CMimeBody::Span> spans;
  const std::int64_t n = message.Store(out.data(), length, mime::Base64LineEnd::kLf, &spans);
  ASSERT_GT(n, 0);
  out.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(out, expected);
  // Both base64 contents, the nested one too, are listed where they are.
  ASSERT_EQ(spans.size(), 2u);
  // Spans are listed in output order: the nested part's content comes before that of the message's
  // later part.
  EXPECT_LT(spans[0].Offset, spans[1].Offset);
  for (const CMimeBody::Span& span : spans) EXPECT_EQ(out.substr(span.Offset, span.Size), lf_lines);
}

TEST_F(Entity, EmptyFirstPartAndClosingDelimiter) {
  CMimeMessage message;
  message.SetFieldValue("Content-Type", "multipart/mixed");
  message.SetBoundary("b");
  message.CreatePart();
  // The empty part stores only its header's empty line; a CRLF then precedes the closing "--b--".
  EXPECT_EQ(StoreExact(message),
            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n\r\n\r\n--b--\r\n");
}

TEST_F(Entity, FirstDelimiterStepsBackOnlyOverAnEndingCrLf) {
  CMimeMessage preamble;
  preamble.SetBoundary("b");
  preamble.SetText("preamble");
  preamble.CreatePart()->SetText("one");
  preamble.CreatePart()->SetText("two\r\n");
  // A preamble without an ending CRLF gets one before the first delimiter. Before later delimiters
  // a CRLF is always added, even after "two\r\n".
  EXPECT_EQ(StoreExact(preamble),
            "Content-Type: multipart/mixed; "
            "boundary=\"b\"\r\n\r\npreamble\r\n--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n"
            "\r\n--b--\r\n");

  CMimeMessage ending;
  ending.SetBoundary("b");
  ending.SetText("preamble\r\n");
  ending.CreatePart()->SetText("one");
  // A preamble that already ends in CRLF gets no second one before the first delimiter.
  EXPECT_EQ(StoreExact(ending),
            "Content-Type: multipart/mixed; "
            "boundary=\"b\"\r\n\r\npreamble\r\n--b\r\n\r\none\r\n--b--\r\n");
}

TEST_F(Entity, NestedPartsUseTheirOwnBoundaries) {
  CMimeMessage message;
  message.SetBoundary("outer");
  CMimeBody* related = message.CreatePart();
  related->SetFieldValue("Content-Type", "multipart/related");
  related->SetBoundary("inner");
  related->CreatePart()->SetText("<p>hi</p>");
  message.CreatePart()->SetText("x");
  // The nested part is closed with its own "--inner--", and a CRLF follows before the outer
  // delimiter resumes.
  EXPECT_EQ(StoreExact(message),
            "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
            "--outer\r\n"
            "Content-Type: multipart/related; boundary=\"inner\"\r\n\r\n"
            "--inner\r\n\r\n<p>hi</p>\r\n--inner--\r\n"
            "\r\n--outer\r\n\r\nx\r\n--outer--\r\n");
}

TEST_F(Entity, MultipartWithoutBoundaryCannotBeStored) {
  CMimeMessage message;
  message.SetFieldValue("Content-Type", "multipart/mixed");
  message.CreatePart();
  std::int64_t n = 0;
  StoreExact(message, &n);
  // A negative count means the store failed, because the multipart type has no boundary.
  EXPECT_EQ(n, -1);

  CMimeMessage nested;
  nested.SetBoundary("b");
  // A part that has parts of its own but no boundary fails the whole store too.
  nested.CreatePart()->CreatePart();
  StoreExact(nested, &n);
  EXPECT_EQ(n, -1);
}

TEST_F(Entity, ContentGoesThroughTheNamedTransferEncoding) {
  // Encoding names are matched without regard to case. An empty, 7bit, 8bit or unknown name passes
  // the content unchanged; quoted-printable escapes non-ASCII bytes, '=' and the trailing blank;
  // base64 ends in CRLF.
  const std::pair<const char*, const char*> cases[] = {
      {"", "caf\xc3\xa9 = ok \r\n"},
      {"7bit", "caf\xc3\xa9 = ok \r\n"},
      {"8bit", "caf\xc3\xa9 = ok \r\n"},
      {"x-unknown", "caf\xc3\xa9 = ok \r\n"},
      {"quoted-printable", "caf=C3=A9 =3D ok=20\r\n"},
      {"QUOTED-PRINTABLE", "caf=C3=A9 =3D ok=20\r\n"},
      {"base64", "Y2Fmw6kgPSBvayANCg==\r\n"},
      {"Base64", "Y2Fmw6kgPSBvayANCg==\r\n"}};
  for (const auto& [encoding, content] : cases) {
    CMimeBody body;
    if (*encoding) body.SetFieldValue("Content-Transfer-Encoding", encoding);
    body.SetText("caf\xc3\xa9 = ok \r\n");
    const std::string header =
        *encoding ? std::string("Content-Transfer-Encoding: ") + encoding + "\r\n" : "";
    EXPECT_EQ(StoreExact(body), header + "\r\n" + content) << encoding;
  }
}

TEST_F(Entity, GetLengthMatchesTheFormula) {
  CMimeMessage message;
  message.SetBoundary("bb");
  CMimeBody* part = message.CreatePart();
  part->SetFieldValue("Content-Transfer-Encoding", "base64");
  part->SetText(std::string(100, 'x'));
  const std::uint64_t header =
      std::string("Content-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n").size();
  const std::uint64_t part_header = std::string("Content-Transfer-Encoding: base64\r\n\r\n").size();
  const std::uint64_t e = (100 + 2) / 3 * 4;
  // 100 bytes give e = 136, so 136 + 2 + 2 = 140.
  const std::uint64_t content = e + e / 76 * 2 + 2;
  // The sum is the header, an empty preamble, then 2 before the delimiter, 6 for "--bb\r\n", the
  // part's header and its content, and finally 2 plus 8 for "--bb--\r\n".
  EXPECT_EQ(message.GetLength(), header + 0 + (2 + 6 + part_header + content) + 2 + 8);
}

TEST_F(Entity, StoreNeverWritesPastASmallBuffer) {
  CMimeMessage message;
  message.SetFieldValue("Subject", "capacity");
  message.SetBoundary("cap");
  CMimeBody* a = message.CreatePart();
  a->SetFieldValue("Content-Transfer-Encoding", "quoted-printable");
  // Every '=' in this content must be escaped by quoted-printable.
  a->SetText(std::string(200, '=') + " end ");
  CMimeBody* b = message.CreatePart();
  b->SetFieldValue("Content-Transfer-Encoding", "base64");
  b->SetText(std::string(300, '\xee'));
  const std::uint64_t length = message.GetLength();
  const std::string full = StoreExact(message);
  // Every room from 0 up to the estimate is tried, with eight '#' guard bytes after it.
  for (std::uint64_t cap = 0; cap <= length; ++cap) {
    std::string buffer(cap + 8, '#');
    const std::int64_t n = message.Store(buffer.data(), cap);
    // Store may write less than the room or fail, but it never reports more than the room.
    ASSERT_LE(n, static_cast<std::int64_t>(cap));
    ASSERT_EQ(buffer.substr(cap), "########") << cap;
    // Once the room holds the whole message, the output must be exactly that message.
    if (cap >= full.size()) {
      EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(n)), full);
    }
  }
}

// ---- The environment's tables ----

std::unique_ptr<mime::CMimeCodeBase> MakeUpperCoder();

// Encodes through the base coder, then turns the lower-case ASCII letters it wrote into upper
// case.
class UpperCoder : public mime::CMimeCodeBase {
 public:
  std::size_t Encode(unsigned char* out, std::size_t capacity) const override {
    const std::size_t n = CMimeCodeBase::Encode(out, capacity);
    for (std::size_t i = 0; i < n; ++i) {
      if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<unsigned char>(out[i] - 32);
    }
    return n;
  }
};
std::unique_ptr<mime::CMimeCodeBase> MakeUpperCoder() { return std::make_unique<UpperCoder>(); }

// ImageBody adds nothing; its type only shows which factory built a part.
class ImageBody : public CMimeBody {};
std::unique_ptr<CMimeBody> MakeImageBody() { return std::make_unique<ImageBody>(); }

TEST_F(Entity, StartUpTablesPickTheCoders) {
  MimeEnvironment& env = MimeEnvironment::Get();
  // Coders are looked up by transfer-encoding name without regard to case.
  EXPECT_NE(dynamic_cast<mime::CMimeCodeBase64*>(env.CreateCoder("BASE64").get()), nullptr);
  EXPECT_NE(dynamic_cast<mime::CMimeCodeQP*>(env.CreateCoder("Quoted-Printable").get()), nullptr);
  const auto plain = env.CreateCoder("");
  // typeid requires the exact class here, not a subclass.
  EXPECT_EQ(typeid(*plain), typeid(mime::CMimeCodeBase));
  for (const char* name : {"Subject", "comments", "CONTENT-DESCRIPTION"})
    EXPECT_NE(dynamic_cast<mime::CFieldCodeText*>(env.CreateFieldCoder(name).get()), nullptr)
        << name;
  for (const char* name : {"From", "To", "Resent-To", "cc", "Resent-Cc", "BCC", "Resent-Bcc",
                           "Reply-To", "Resent-Reply-To"})
    EXPECT_NE(dynamic_cast<mime::CFieldCodeAddress*>(env.CreateFieldCoder(name).get()), nullptr)
        << name;
  for (const char* name : {"content-type", "Content-Disposition"})
    EXPECT_NE(dynamic_cast<mime::CFieldCodeParameter*>(env.CreateFieldCoder(name).get()), nullptr)
        << name;
  // Field names with no entry get the plain field coder.
  const auto other = env.CreateFieldCoder("X-Mailer");
  EXPECT_EQ(typeid(*other), typeid(mime::CFieldCodeBase));
  // At the start of each test the default charset is empty and folding is off.
  EXPECT_EQ(env.DefaultCharset, "");
  EXPECT_FALSE(env.AutoFolding);
}

TEST_F(Entity, EnteringANameReplacesEarlierEntriesAndNullRemoves) {
  MimeEnvironment& env = MimeEnvironment::Get();
  // Entering "BASE64" replaces the built-in base64 entry, because names are compared without
  // regard to case.
  env.RegisterCoder("BASE64", MakeUpperCoder);
  EXPECT_NE(dynamic_cast<UpperCoder*>(env.CreateCoder("base64").get()), nullptr);
  // Entering a null factory removes the entry, so the plain coder comes back.
  env.RegisterCoder("base64", nullptr);
  const auto removed = env.CreateCoder("base64");
  EXPECT_EQ(typeid(*removed), typeid(mime::CMimeCodeBase));
  env.RegisterCoder("7bit", MakeUpperCoder);  // an absent name is "7bit"
  EXPECT_NE(dynamic_cast<UpperCoder*>(env.CreateCoder("").get()), nullptr);

  CMimeBody body;
  body.SetFieldValue("Content-Transfer-Encoding", "x-upper");
  body.SetText("shout");
  // The coder is entered after SetText, yet the store uses it, so the coder is looked up when the
  // part is stored.
  env.RegisterCoder("X-Upper", MakeUpperCoder);
  EXPECT_EQ(StoreExact(body), "Content-Transfer-Encoding: x-upper\r\n\r\nSHOUT");
}

TEST_F(Entity, CreatePartGoesThroughTheBodyTable) {
  MimeEnvironment& env = MimeEnvironment::Get();
  CMimeMessage message;
  const CMimeBody* plain_image = message.CreatePart("image");
  // Before any media type is entered, "image" gives a plain CMimeBody.
  EXPECT_EQ(typeid(*plain_image), typeid(CMimeBody));
  // The media type is entered as "Image" and looked up as "IMAGE".
  env.RegisterMediaType("Image", MakeImageBody);
  EXPECT_NE(dynamic_cast<ImageBody*>(message.CreatePart("IMAGE")), nullptr);
  const CMimeBody* plain_text = message.CreatePart("");
  EXPECT_EQ(typeid(*plain_text), typeid(CMimeBody));
  env.RegisterMediaType("text", MakeImageBody);  // an absent media type is "text"
  EXPECT_NE(dynamic_cast<ImageBody*>(message.CreatePart()), nullptr);
}

TEST_F(Entity, FieldCharsetAndDefaultCharsetReachTheSerialisedHeader) {
  CMimeMessage message;
  message.SetField(CMimeField("Subject",
                              "Gr\xc3\xbc\xc3\x9f"
                              "e",
                              "utf-8"));
  // This field has no charset of its own, so it is stored unchanged for now.
  message.SetFieldValue("To", "J\xc3\xbcrgen <j@x.de>, Anna <a@y.de>");
  EXPECT_EQ(
      StoreExact(message),
      "Subject: =?utf-8?B?R3LDvMOfZQ==?=\r\nTo: J\xc3\xbcrgen <j@x.de>, Anna <a@y.de>\r\n\r\n");
  // With a default charset, the To field goes through the address coder: a Q word, and a fold
  // after the comma.
  MimeEnvironment::Get().DefaultCharset = "utf-8";
  EXPECT_EQ(StoreExact(message),
            "Subject: =?utf-8?B?R3LDvMOfZQ==?=\r\nTo: =?utf-8?Q?J=C3=BCrgen?= <j@x.de>,\r\n\tAnna "
            "<a@y.de>\r\n\r\n");
}

}  // namespace
