// Header-field coders: the unchanged path, word splitting, encoded-word
// choice, separators, default charset, folding, decoding and estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "mime/field_code.h"
#include "mime/mime_environment.h"
#include "mime/mime_field.h"
#include "tests/mime/test_util.h"

namespace {

using mime::CFieldCodeAddress;
using mime::CFieldCodeBase;
using mime::CFieldCodeParameter;
using mime::CFieldCodeText;
using mime::MimeEnvironment;

// Encodes a value with a fresh coder of the given type; an empty charset means the field has none.
template <typename Coder>
std::string EncodeField(const std::string& value, const std::string& charset = "utf-8") {
  Coder coder;
  coder.SetCharset(charset);
  return mime_test::Encode(coder, value);
}

// Every test here runs while guard_ is held, and the tests change the shared MimeEnvironment
// settings.
class FieldCode : public ::testing::Test {
 protected:
  mime_test::EnvironmentGuard guard_;
};

TEST_F(FieldCode, AsciiPassesEveryCoderUnchangedWithoutCharsetWhateverItsLength) {
  // The 10000 characters carry every separator kind, showing that without a charset nothing is
  // split, folded or encoded.
  const std::string long_value = std::string(10000, 'x') + ", a; b: c <d> (e) \"f\"";
  for (const std::string& value :
       {std::string("plain, value; with: specials"), long_value, std::string()}) {
    EXPECT_EQ(EncodeField<CFieldCodeBase>(value, ""), value);
    EXPECT_EQ(EncodeField<CFieldCodeText>(value, ""), value);
    EXPECT_EQ(EncodeField<CFieldCodeAddress>(value, ""), value);
    EXPECT_EQ(EncodeField<CFieldCodeParameter>(value, ""), value);
  }
}

TEST_F(FieldCode, NonAsciiPassesUnchangedWithoutAnyCharset) {
  EXPECT_EQ(EncodeField<CFieldCodeAddress>("J\xc3\xbcrgen <j@x.de>, Anna <a@y.de>", ""),
            "J\xc3\xbcrgen <j@x.de>, Anna <a@y.de>");
  CFieldCodeBase coder;
  const std::string value =
      "Gr\xc3\xbc\xc3\x9f"
      "e";
  coder.SetInput(value, true);
  // When nothing can change the value, the estimate is exactly its length, non-ASCII bytes
  // included.
  EXPECT_EQ(coder.GetEncodeLength(), value.size());
}

TEST_F(FieldCode, PlainCoderSplitsAtWhiteSpaceAndEncodesNonAsciiWords) {
  // The plain coder splits at white space: the ASCII word "aus" stays as it is, and each non-ASCII
  // word becomes its own encoded word.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("Gr\xc3\xbc\xc3\x9f"
                                        "e aus K\xc3\xb6ln"),
            "=?utf-8?B?R3LDvMOfZQ==?= aus =?utf-8?B?S8O2bG4=?=");
}

TEST_F(FieldCode, ChoosesQWhenBase64WouldNotBeShorter) {
  // 10 bytes, 2 of them non-ASCII: len is not below 5 * count.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("abcdefgh\xc3\xa9"), "=?utf-8?Q?abcdefgh=C3=A9?=");
  // 7 bytes, 2 non-ASCII: base64 (12) is not below 7 + 4.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("J\xc3\xbcrgen"), "=?utf-8?Q?J=C3=BCrgen?=");
}

TEST_F(FieldCode, TextCoderKeepsTheWholeValueAsOneWord) {
  // The text coder encodes the whole value, spaces and ASCII words included, as one word, while a
  // value that is all ASCII passes unchanged.
  EXPECT_EQ(EncodeField<CFieldCodeText>("Gr\xc3\xbc\xc3\x9f"
                                        "e aus K\xc3\xb6ln"),
            "=?utf-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=");
  EXPECT_EQ(EncodeField<CFieldCodeText>("all ascii, text; here"), "all ascii, text; here");
}

TEST_F(FieldCode, AddressCoderBreaksAfterSeparatorsAndSkipsTheWhiteSpace) {
  // After ',' the coder writes CRLF TAB and drops the blank that followed; "Jürgen" becomes a Q
  // word.
  EXPECT_EQ(EncodeField<CFieldCodeAddress>("J\xc3\xbcrgen <j@x.de>, Anna <a@y.de>"),
            "=?utf-8?Q?J=C3=BCrgen?= <j@x.de>,\r\n\tAnna <a@y.de>");
  // ':' is a separator too, and a break follows it even when no white space does.
  EXPECT_EQ(EncodeField<CFieldCodeAddress>("group: a@b,c@d"), "group:\r\n\ta@b,\r\n\tc@d");
  // A separator followed by nothing but white space takes no line break.
  EXPECT_EQ(EncodeField<CFieldCodeAddress>("a@b, "), "a@b, ");
  // A separator at the very end of the value takes no line break either.
  EXPECT_EQ(EncodeField<CFieldCodeAddress>("a@b,"), "a@b,");
}

TEST_F(FieldCode, QuotedStringsCommentsAndAddressesAreSingleWords) {
  EXPECT_EQ(EncodeField<CFieldCodeAddress>("\"J\xc3\xbcrgen M\xc3\xbcller\" <j@x>"),
            "\"=?utf-8?B?SsO8cmdlbiBNw7xsbGVy?=\" <j@x>");
  // 14 bytes, 2 non-ASCII: base64 (20) is not below 14 + 4, so 'Q'.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("(K\xc3\xb6ln am Rhein) x"),
            "(=?utf-8?Q?K=C3=B6ln=20am=20Rhein?=) x");
  // Inside angle brackets the specials do not split.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("<a.b@c\xc3\xa9>"), "<=?utf-8?Q?a.b@c=C3=A9?=>");
}

TEST_F(FieldCode, ParameterCoderBreaksAfterSemicolons) {
  EXPECT_EQ(EncodeField<CFieldCodeParameter>("text/plain; charset=\"UTF-8\""),
            "text/plain;\r\n\tcharset=\"UTF-8\"");
  EXPECT_EQ(EncodeField<CFieldCodeParameter>("attachment; filename=\"\xc3\xa9.txt\""),
            "attachment;\r\n\tfilename=\"=?utf-8?B?w6kudHh0?=\"");
}

TEST_F(FieldCode, DefaultCharsetServesFieldsWithoutOne) {
  MimeEnvironment::Get().DefaultCharset = "utf-8";
  // With DefaultCharset set, a field without a charset is encoded; the field's own charset takes
  // precedence below.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("K\xc3\xb6ln", ""), "=?utf-8?B?S8O2bG4=?=");
  // Only the label changes: the bytes are encoded as given, with no conversion between charsets.
  EXPECT_EQ(EncodeField<CFieldCodeBase>("K\xc3\xb6ln", "iso-8859-1"), "=?iso-8859-1?B?S8O2bG4=?=");
}

TEST_F(FieldCode, AutoFoldingFoldsInFrontOfTheLastWhiteSpace) {
  MimeEnvironment::Get().AutoFolding = true;
  std::string value;
  // 20 times "word " makes 100 characters.
  for (int i = 0; i < 20; ++i) value += "word ";
  const std::string out = EncodeField<CFieldCodeBase>(value, "");
  // The fold goes in front of the blank at index 74, and that blank is kept after the tab. The
  // estimate allows 6 extra characters per 75, so 100 + 1 × 6 = 106.
  EXPECT_EQ(out, value.substr(0, 74) + "\r\n\t" + value.substr(74));
  CFieldCodeBase coder;
  coder.SetInput(value, true);
  EXPECT_EQ(coder.GetEncodeLength(), 100u + 100 / 75 * 6);
}

TEST_F(FieldCode, AutoFoldingRestartsTheColumnAtLineBreaks) {
  MimeEnvironment::Get().AutoFolding = true;
  std::string value = std::string(50, 'a') + "\r\n";
  for (int i = 0; i < 30; ++i) value += "b ";
  // The CRLF already in the value restarts the column, so no line reaches the fold column and
  // nothing changes.
  EXPECT_EQ(EncodeField<CFieldCodeBase>(value, ""), value);
  // After a separator's own line break the count starts again too: three
  // addresses of 51 characters never reach column 76 on their lines.
  const std::string address = "Firstname Lastname <firstname.lastname@example.com>";
  EXPECT_EQ(EncodeField<CFieldCodeAddress>(address + ", " + address + ", " + address, ""),
            address + ",\r\n\t" + address + ",\r\n\t" + address);
}

TEST_F(FieldCode, AutoFoldingWithoutWhiteSpaceCannotFold) {
  MimeEnvironment::Get().AutoFolding = true;
  const std::string value(200, 'z');
  // With no white space there is nowhere to fold, and the 200 characters stay on one line.
  EXPECT_EQ(EncodeField<CFieldCodeBase>(value, ""), value);
}

TEST_F(FieldCode, AutoFoldingSplitsLongEncodedWords) {
  MimeEnvironment::Get().AutoFolding = true;
  // 200 non-ASCII bytes make encoded text far longer than one line, so it must be split into words
  // that can be folded.
  const std::string value(200, '\xe9');
  const std::string out = EncodeField<CFieldCodeText>(value);
  // Every line must stay at 77 characters or fewer, and decoding the folded text gives the value
  // back.
  for (const std::string& line : mime_test::Lines(out)) EXPECT_LE(line.size(), 77u);
  CFieldCodeText decoder;
  EXPECT_EQ(mime_test::Decode(decoder, out), value);
}

TEST_F(FieldCode, DecodingTakesTheCharsetOfTheFirstWord) {
  CFieldCodeAddress coder;
  EXPECT_EQ(mime_test::Decode(coder, "=?utf-8?Q?J=C3=BCrgen?= <j@x.de>"), "J\xc3\xbcrgen <j@x.de>");
  // The charset is that of the first word, and the plain decode that follows resets it to empty.
  EXPECT_EQ(coder.GetCharset(), "utf-8");
  EXPECT_EQ(mime_test::Decode(coder, "plain"), "plain");
  EXPECT_EQ(coder.GetCharset(), "");
}

TEST_F(FieldCode, DecodingWithFoldingUnfolds) {
  CFieldCodeAddress coder;
  // Without AutoFolding the fold is kept as it stands.
  EXPECT_EQ(mime_test::Decode(coder, "a,\r\n\tb"), "a,\r\n\tb");
  MimeEnvironment::Get().AutoFolding = true;
  EXPECT_EQ(mime_test::Decode(coder, "a,\r\n\tb"), "a, b");
  EXPECT_EQ(mime_test::Decode(coder, "x\r\ny"), "x y");
  // Several folds with blanks in between collapse into one space, and a CRLF at the end also
  // becomes a space.
  EXPECT_EQ(mime_test::Decode(coder, "x\r\n \r\n\t y"), "x y");
  EXPECT_EQ(mime_test::Decode(coder, "x\r\n"), "x ");
}

TEST_F(FieldCode, EstimateCoversTheOutputOnEveryPath) {
  std::mt19937 rng(5322);
  // The alphabet mixes letters, blanks, every separator, quotes, parentheses, the "=?" characters,
  // two non-ASCII bytes and CR LF.
  const char alphabet[] = "ab \t,;:<>\"()=?.\xc3\xa9\r\n";
  for (int i = 0; i < 4000; ++i) {
    MimeEnvironment::Get().AutoFolding = i % 2;
    MimeEnvironment::Get().DefaultCharset = i % 3 == 0 ? "utf-8" : "";
    std::string value;
    // sizeof alphabet − 1 leaves out the terminating NUL.
    for (int k = rng() % 400; k > 0; --k) value += alphabet[rng() % (sizeof alphabet - 1)];
    std::unique_ptr<CFieldCodeBase> coder;
    switch (i % 4) {
      case 0:
        coder = std::make_unique<CFieldCodeBase>();
        break;
      case 1:
        coder = std::make_unique<CFieldCodeText>();
        break;
      case 2:
        coder = std::make_unique<CFieldCodeAddress>();
        break;
      default:
        coder = std::make_unique<CFieldCodeParameter>();
        break;
    }
    // The charsets cover none, an unusually long 66-character name, and an ordinary name.
    coder->SetCharset(i % 5 == 0 ? "" : (i % 7 == 0 ? std::string(66, 'c') : "windows-1252"));
    coder->SetInput(value, true);
    EXPECT_LE(mime_test::EncodedSizeWithRoom(*coder, value), coder->GetEncodeLength()) << value;
  }
}

TEST_F(FieldCode, DecodeOfEveryEncodedTextFieldGivesTheValue) {
  std::mt19937 rng(2047);
  for (int i = 0; i < 1000; ++i) {
    std::string value;
    // The bytes 0xc3 and 0xa9 are drawn independently, so the values are not always valid UTF-8.
    for (int k = rng() % 300; k > 0; --k) value += "ab \xc3\xa9,;"[rng() % 7];
    for (const char* charset : {"utf-8", "iso-8859-15"}) {
      CFieldCodeText encoder;
      encoder.SetCharset(charset);
      const std::string encoded = mime_test::Encode(encoder, value);
      // A separate decoder decodes what the encoder wrote.
      CFieldCodeText decoder;
      EXPECT_EQ(mime_test::Decode(decoder, encoded), value);
    }
  }
}

TEST_F(FieldCode, DecodeOfEncodedWordsSeparatedByAsciiWordsGivesTheValue) {
  const std::string value =
      "Gr\xc3\xbc\xc3\x9f"
      "e aus K\xc3\xb6ln, <k@x.de>; M\xc3\xbcnchen";
  for (auto make :
       {+[]() -> std::unique_ptr<CFieldCodeBase> { return std::make_unique<CFieldCodeBase>(); },
        +[]() -> std::unique_ptr<CFieldCodeBase> { return std::make_unique<CFieldCodeText>(); }}) {
    auto encoder = make();
    encoder->SetCharset("utf-8");
    const std::string encoded = mime_test::Encode(*encoder, value);
    auto decoder = make();
    EXPECT_EQ(mime_test::Decode(*decoder, encoded), value);
  }
}

}  // namespace

// A stored field goes through its coder whenever the coder could change the
// value (a charset of its own or by default, folding, a coder entered for
// its name), and is copied as it stands only when none could.
TEST_F(FieldCode, StoredFieldTakesItsCoderWheneverOneCouldChangeTheValue) {
  // This coder ignores its input and always writes as much of "LOUD!" as fits, at most five bytes.
  struct Shouting final : CFieldCodeBase {
    std::size_t GetEncodeLength() const override { return 5; }
    std::size_t Encode(unsigned char* out, std::size_t capacity) const override {
      const std::size_t n = std::min<std::size_t>(capacity, 5);
      std::memcpy(out, "LOUD!", n);
      return n;
    }
  };
  const std::string value =
      "K\xc3\xb6ln and a long tail of words that passes the fold column of seventy-five on and on";
  const struct {
    const char* label;
    std::string charset, default_charset;
    bool folding, shouting;
    std::string stored;
  } cases[] = {
      {"as it stands", "", "", false, false, "X-Note: " + value + "\r\n"},
      {"own charset", "utf-8", "", false, false,
       "X-Note: =?utf-8?B?S8O2bG4=?=" + value.substr(5) + "\r\n"},
      {"default charset", "", "utf-8", false, false,
       "X-Note: =?utf-8?B?S8O2bG4=?=" + value.substr(5) + "\r\n"},
      {"folding", "", "", true, false, ""},  // folded as the coder folds it
      {"coder entered", "", "", false, true, "X-Note: LOUD!\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset runs at the start of each case, so a registered coder or setting from the previous
    // case does not carry over.
    MimeEnvironment::Get().Reset();
    MimeEnvironment::Get().DefaultCharset = c.default_charset;
    MimeEnvironment::Get().AutoFolding = c.folding;
    if (c.shouting)
      MimeEnvironment::Get().RegisterFieldCoder(
          "X-Note",
          +[]() -> std::unique_ptr<CFieldCodeBase> { return std::make_unique<Shouting>(); });
    const mime::CMimeField field("X-Note", value, c.charset);
    // The buffer is sized by GetLength and then trimmed to what Store wrote.
    std::string out(field.GetLength(), '\0');
    out.resize(field.Store(out.data(), out.size()));
    if (c.folding) {
      EXPECT_NE(out.find("\r\n\t"), std::string::npos);
      // The folded field must match what a base coder without a charset writes while AutoFolding
      // is on.
      EXPECT_EQ(out, "X-Note: " + EncodeField<CFieldCodeBase>(value, "") + "\r\n");
    } else {
      EXPECT_EQ(out, c.stored);
    }
  }
}
