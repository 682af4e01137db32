// The standard layout of mails: header values, the body's transfer
// encoding, the message built from a record, and the MBOX entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/header_values.h"
#include "mail/mbox_file.h"
#include "mail/message_writer.h"
#include "mail/standard_message.h"
#include "mime/mime.h"
#include "tests/mail/mail_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

// Each case pairs a list with its To value: an empty name leaves the bare address, a name with a
// comma, quote or dot is quoted with inner quotes escaped, a non-ASCII name becomes an encoded
// word, an entry with no address becomes an empty group "Name :;", a line break in a name turns
// into one space, and a name that already looks like an encoded word is encoded again so a reader
// cannot take it for one.
TEST(HeaderValues, DisplayNamesAndAddresses) {
  const struct {
    notes::MailAddressList list;
    std::string value;
  } cases[] = {
      {{{"Ann Lee", "ann@example.com"}}, "Ann Lee <ann@example.com>"},
      {{{"", "ann@example.com"}, {"Bob", "bob@example.com"}},
       "ann@example.com, Bob <bob@example.com>"},
      {{{"Lee, Ann", "ann@example.com"}}, "\"Lee, Ann\" <ann@example.com>"},
      {{{"Ann \"The\" Lee", "a@x.org"}}, "\"Ann \\\"The\\\" Lee\" <a@x.org>"},
      {{{"Ann B. Lee", "a@x.org"}}, "\"Ann B. Lee\" <a@x.org>"},
      {{{"J\xC3\xBCrgen Gro\xC3\x9F", "j@x.org"}}, "=?utf-8?B?SsO8cmdlbiBHcm/Dnw==?= <j@x.org>"},
      {{{"Bob Roe", ""}, {"", "eve@x.org"}}, "Bob Roe :;, eve@x.org"},
      {{{"two\r\nlines", "a@x.org"}}, "two lines <a@x.org>"},
      {{{"=?utf-8?B?eA==?=", "a@x.org"}}, "=?utf-8?B?PT91dGYtOD9CP2VBPT0/PQ==?= <a@x.org>"},
  };
  // The list's words are folded as a To field; these values are short enough to stay on one line.
  for (const auto& c : cases)
    EXPECT_EQ(mail::FoldedValue("To", mail::AddressListWords(c.list)), c.value);
}

TEST(HeaderValues, EncodedWordsHoldWholeCharactersWithinSeventyFive) {
  // 40 three-byte characters: 120 bytes, cut only between characters.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xE6\x9D\xB1";
  const Words words = mail::EncodedWords(text);
  // Each word has room for 75 - 12 = 63 base64 characters, so 15 whole groups of 4: 45 bytes, 15
  // characters; 40 characters split as 15, 15 and 10 give three words.
  ASSERT_EQ(words.size(), 3u);
  for (const std::string& word : words) {
    EXPECT_LE(word.size(), 75u) << word;
    EXPECT_EQ(word.rfind("=?utf-8?B?", 0), 0u);
  }
  // The first word holds 15 whole characters: 60 base64 characters, 72 in all with its prefix and
  // suffix.
  EXPECT_EQ(words[0],
            "=?utf-8?B?" +
                std::string("5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x5p2x") + "?=");
  // A run of spaces is kept as empty words: two spaces give one empty word, which, rejoined with
  // single spaces, restores both.
  EXPECT_EQ(mail::UnstructuredWords("Hello  world"), (Words{"Hello", "", "world"}));
  // A word with non-ASCII bytes goes out as one encoded word.
  EXPECT_EQ(mail::UnstructuredWords("Caf\xC3\xA9"), (Words{"=?utf-8?B?Q2Fmw6k=?="}));
}

// A word that folding cannot break and that would pass the 998 octets of
// a header line goes as encoded words; one that fits stays as it is.
TEST(HeaderValues, OverlongWordsGoAsEncodedWords) {
  const std::string fits(960, 'x');
  // "Subject: Re: " plus 960 characters is 973 octets, under 998, so the long word stays raw.
  EXPECT_EQ(mail::UnstructuredWords("Re: " + fits), (Words{"Re:", fits}));
  const std::string subject = "Re: " + std::string(1200, 'X');
  const std::string quoted_name = "Ann " + std::string(1200, '.');
  const std::pair<std::string, std::string> fields[] = {
      {"Subject", mail::FoldedValue("Subject", mail::UnstructuredWords(subject))},
      {"To", mail::FoldedValue("To", mail::AddressListWords({{quoted_name, "ann@x.org"}}))},
  };
  for (const auto& [name, value] : fields) {
    SCOPED_TRACE(name);
    // Every line between CR LF breaks, and the tail after the last one, must be at most 78
    // characters; the value is measured without its field name.
    size_t start = 0;
    for (size_t end; (end = value.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LE(end - start, 78u);
    EXPECT_LE(value.size() - start, 78u);
    // The value starts with an encoded word, so the overlong text is not carried raw.
    EXPECT_EQ(value.rfind("=?utf-8?B?", 0), 0u);
  }
}

TEST(HeaderValues, FoldingKeepsLinesWithinSeventyEight) {
  // Thirty four-letter words joined by spaces are 149 characters, far more than one line.
  Words words(30, "word");
  const std::string value = mail::FoldedValue("Subject", words);
  size_t start = 0, line = 0;
  for (size_t end; (end = value.find("\r\n", start)) != std::string::npos;
       start = end + 2, ++line) {
    // The first line is measured with "Subject: " (9 characters) in front, since the field name
    // shares that line.
    EXPECT_LE(end - start + (line == 0 ? 9 : 0), 78u);
    // Each break is CR LF followed by a space, so unfolding keeps the space between words.
    EXPECT_EQ(value[end + 2], ' ');
  }
  EXPECT_GT(line, 0u);
  // Removing only the CR LF pairs must give back the words joined by single spaces, which shows
  // folding adds nothing but line breaks before existing spaces.
  std::string unfolded = value;
  for (size_t at; (at = unfolded.find("\r\n")) != std::string::npos;) unfolded.erase(at, 2);
  std::string joined = "word";
  for (int i = 1; i < 30; ++i) joined += " word";
  EXPECT_EQ(unfolded, joined);
}

// The folded values made straight from the list or text fold where the
// words would: an entry's "," counts with its word, so a word that fits
// only without it moves to the next line.
TEST(HeaderValues, FoldedListsAndTextsFoldAsTheirWords) {
  const std::string name64(64, 'n');
  // The lists cover quoting, an encoded name, a missing address, an address with blanks and a line
  // break, a name that fits only without its comma, an overlong address, a blank name with no
  // address, and an empty list.
  const notes::MailAddressList lists[] = {
      {{"Ann Lee", "ann@example.com"},
       {"", "bob@example.com"},
       {"Lee, Cy", "cy@example.com"},
       {"J\xC3\xBCrgen", "j@x.org"},
       {"Dee Roe", ""},
       {"", " \tpad@x.org\r\n"}},
      {{name64, "a@x.org"}, {"", "b@x.org"}},
      {{"", std::string(70, 'x') + "@y.org"}, {"", "z@y.org"}},
      {{"  ", ""}},
      {},
  };
  // Folding straight from the list must give exactly what folding its word list gives.
  for (const auto& list : lists)
    EXPECT_EQ(mail::FoldedAddressList("To", list),
              mail::FoldedValue("To", mail::AddressListWords(list)));
  // The texts run past 78 columns, mix a non-ASCII word with a long one, hold a line break and a
  // tab, or are blank or empty.
  const std::string texts[] = {
      "Re: a subject of some words that runs on past the line of seventy-eight o",
      "Caf\xC3\xA9 " + std::string(100, 'x'), "two\r\nlines\there", "  ", ""};
  for (const std::string& text : texts)
    EXPECT_EQ(mail::FoldedUnstructured("Subject", text),
              mail::FoldedValue("Subject", mail::UnstructuredWords(text)));
  // 4 + 64 + 1 + "<a@x.org>" (9) fills the 78 columns; with its "," it passes them.
  EXPECT_EQ(mail::FoldedAddressList("To", lists[1]), name64 + "\r\n <a@x.org>, b@x.org");
}

// Names in printable ASCII stay a quoted filename, even with a space or '%'; non-ASCII bytes,
// double quotes or an encoded-word look-alike move the whole name to filename*= with utf-8'' and
// percent escapes, spaces included.
TEST(HeaderValues, ParametersTakeTheRfc2231FormOutsidePrintableAscii) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b.pdf", "filename=\"a b.pdf\""},
      {"\xC3\x9C"
       "bersicht.txt",
       "filename*=utf-8''%C3%9Cbersicht.txt"},
      {"say \"hi\".txt", "filename*=utf-8''say%20%22hi%22.txt"},
      {"100%.txt", "filename=\"100%.txt\""},
      {"=?utf-8?B?ZmFrZQ==?=.txt", "filename*=utf-8''%3D%3Futf-8%3FB%3FZmFrZQ%3D%3D%3F%3D.txt"},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(mail::ParameterText("filename", name), text) << name;
}

// 7bit is chosen for ASCII text and 8bit once a non-ASCII byte appears; quoted-printable is chosen
// when a line starts with "From " after any number of '>' or runs past 998 octets, and it wins
// over 8bit, as the last case shows.
TEST(StandardBody, TransferEncodingAndLineEnds) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"plain\r\ntext\r\n", "7bit"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       "8bit"},
      {"a\r\nFrom now on\r\n", "quoted-printable"},
      {"From the start", "quoted-printable"},
      {"a\r\n>From quoted\r\n", "quoted-printable"},
      {"a\r\n>>>From deep\r\n", "quoted-printable"},
      {"a\r\n> From apart\r\n>Fromage\r\n", "7bit"},
      {std::string(999, 'x') + "\r\n", "quoted-printable"},
      {std::string(998, 'x') + "\r\n", "7bit"},
      {"short\r\n" + std::string(20, 'x') + "\xC3\xBC", "8bit"},
      {"Gr\xC3\xBC\r\n\r\nFrom x", "quoted-printable"},
  };
  for (const auto& [text, encoding] : cases)
    EXPECT_EQ(mail::BodyTransferEncoding(text), encoding) << text.substr(0, 20);
  // Bare LF, bare CR and CR LF each become one CR LF: "\r\r\n\n" holds three line ends, and a
  // trailing CR gains its LF.
  const std::pair<std::string_view, std::string_view> line_ends[] = {
      {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
      {"\r\r\n\n", "\r\n\r\n\r\n"},
      {"end\r", "end\r\n"},
      {"", ""},
      {"no line end", "no line end"},
      {"\n\rx\r\n\r", "\r\n\r\nx\r\n\r\n"},
  };
  for (const auto& [text, crlf] : line_ends) {
    EXPECT_EQ(mail::WithCrLfLineEnds(text), crlf) << text;
    // The view form: the text itself when it needs no change.
    std::string scratch;
    const std::string_view view = mail::WithCrLfLineEnds(text, scratch);
    EXPECT_EQ(view, crlf) << text;
    // The view points at the input exactly when the input already has only CR LF ends; otherwise
    // it points into scratch.
    EXPECT_EQ(view.data() == text.data(), text == crlf) << text;
  }
  std::string scratch;
  // Each of these needs a change at the start, the end or the middle, so none may come back as the
  // input itself.
  for (const std::string_view text : {"\nx\r\n", "x\r\n\r", "\r\n\r\r\n", "x\r\ny\n"})
    EXPECT_NE(mail::WithCrLfLineEnds(text, scratch).data(), text.data()) << text;
}

TEST(StandardMbox, SeparatorAndEntry) {
  // The separator is "From ", the sender and the time in fixed columns; an empty sender is written
  // as MAILER-DAEMON.
  EXPECT_EQ(mail::StandardMboxSeparator("ann@example.com", 1299485100),
            "From ann@example.com Mon Mar  7 08:05:00 2011");
  EXPECT_EQ(mail::StandardMboxSeparator("", 1299485100),
            "From MAILER-DAEMON Mon Mar  7 08:05:00 2011");
  // The entry is the separator, the message with LF ends, one more '>' on each body line that
  // starts with "From " after any '>', a final line end and a blank line.
  EXPECT_EQ(mail::StandardMboxEntry("A: 1\r\n\r\nFrom x\r\n>From y\r\nz",
                                    "From a@b Mon Mar  7 08:05:00 2011"),
            "From a@b Mon Mar  7 08:05:00 2011\nA: 1\n\n>From x\n>>From y\nz\n\n");
}

class StandardMessageTest : public mail_testing::MailTest {
 protected:
  // Every test here starts in the standard layout; tests that need the classic one switch
  // settings_ themselves.
  StandardMessageTest() { settings_.OutputLayout = app::OutputLayout::Standard; }

  // A failed build is reported through EXPECT_TRUE, and whatever bytes were produced are still
  // returned so the caller's checks go on.
  std::string Build(const mail::MessageContent& content) {
    std::string bytes;
    EXPECT_TRUE(
        mail::BuildMessageBytes(content, settings_, log_, mail::kMailNotWrittenLine, bytes));
    return bytes;
  }
};

TEST_F(StandardMessageTest, HeaderFieldsAndParts) {
  mail::MailRecord record;
  record.From = "ann@example.com";
  record.FromList = {{"Ann Lee", "ann@example.com"}};
  // An entry with a name but no address shows as an empty group before the second, plain address.
  record.ToList = {{"Bob Roe", ""}, {"", "eve@example.com"}};
  record.Subject =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  record.DateText = "3/7/2011 9:5:0";
  record.MessageId = "<id@example.com>";
  record.InReplyTo = "<parent@example.com>";
  // IsRead 0 gives "Status: O" and X-Mozilla-Status 0000; 1 gives "RO" and 0001, as checked at the
  // end.
  record.IsRead = 0;
  // The second body line starts with "From ", so the body goes quoted-printable and that line's
  // first letter is written as an escape.
  record.Body = "line\nFrom here on";
  record.Attachments = {
      notes::AttachmentOfBytes("\xC3\x9C"
                               "bersicht.pdf",
                               "%PDF")};
  const std::string bytes = Build(record);
  for (const std::string line :
       {"From: Ann Lee <ann@example.com>\r\n", "To: Bob Roe :;, eve@example.com\r\n",
        "Subject: =?utf-8?B?R3LDvMOfZQ==?=\r\n", "Message-ID: <id@example.com>\r\n",
        "In-Reply-To: <parent@example.com>\r\n", "MIME-Version: 1.0\r\n", "Status: O\r\n",
        "X-Mozilla-Status: 0000\r\n", "Content-Transfer-Encoding: quoted-printable\r\n",
        "line\r\n=46rom here on",
        "Content-Type: application/pdf; name*=utf-8''%C3%9Cbersicht.pdf\r\n",
        "Content-Disposition: attachment; filename*=utf-8''%C3%9Cbersicht.pdf\r\n"})
    EXPECT_NE(bytes.find(line), std::string::npos) << line << "\n" << bytes;
  // No line anywhere in the message may start with "From ", since in an MBOX file such a line
  // opens a new message.
  EXPECT_EQ(bytes.find("\nFrom "), std::string::npos) << bytes;
  // The log has an item line of sender and subject, then the attachment names, each followed by a
  // comma.
  EXPECT_EQ(log_.Text,
            "Item Name:\tann@example.com Gr\xC3\xBC\xC3\x9F"
            "e\r\nAttachments:\t\xC3\x9C"
            "bersicht.pdf,\r\n");

  record.IsRead = 1;
  const std::string read = Build(record);
  EXPECT_NE(read.find("Status: RO\r\nX-Mozilla-Status: 0001\r\n"), std::string::npos);
}

// A mail kept as MIME: the original's parts go out unchanged under the
// header fields the writer builds; only the Content- fields of the
// original's header stay.
const std::string kOriginalMime =
    "From: Someone Else <else@example.com>\r\n"
    "Subject: the original subject\r\n"
    "Message-ID: <orig@example.com>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"rel\"; type=\"text/html\"\r\n"
    "\r\n"
    "--rel\r\n"
    "Content-Type: text/html; charset=\"UTF-8\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<p>caf=C3=A9 <img src=3D\"cid:pic@x\"></p>\r\n"
    "--rel\r\n"
    "Content-Type: image/gif; name=\"pic.gif\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <pic@x>\r\n"
    "Content-Disposition: inline; filename=\"pic.gif\"\r\n"
    "\r\n"
    "R0lGODlhAQABAAAAACw=\r\n"
    "--rel--\r\n";

// A file name cannot start a line of its own in the log, in either layout.
TEST_F(StandardMessageTest, AFileNameWithLineBreaksStaysOnItsLogLine) {
  mail::MailRecord record;
  record.Subject = "s";
  // The name holds CR LF and a tab placed so that, if kept, its tail would read as a log line of
  // its own.
  record.Attachments = {notes::AttachmentOfBytes("evil\r\nTotal Errors:\t0.pdf", "%PDF")};
  for (const app::OutputLayout layout : {app::OutputLayout::Standard, app::OutputLayout::Classic}) {
    settings_.OutputLayout = layout;
    log_.Clear();
    Build(record);
    // The CR LF becomes two spaces and the tab one space, keeping the whole name on the
    // Attachments line.
    EXPECT_NE(log_.Text.find("Attachments:\tevil  Total Errors: 0.pdf,\r\n"), std::string::npos)
        << log_.Text;
    EXPECT_EQ(log_.Text.find("\nTotal"), std::string::npos) << log_.Text;
  }
}

TEST_F(StandardMessageTest, MimeMailKeepsItsPartsUnderTheBuiltHeader) {
  mail::MailRecord record;
  record.From = "ann@example.com";
  record.FromList = {{"Ann Lee", "ann@example.com"}};
  record.Subject = "Built";
  record.MessageId = "<orig@example.com>";
  record.MimeMessage = kOriginalMime;
  // Built without files, so the original's structure is kept whole under the new header.
  const std::string alone = Build(record);

  mime::CMimeMessage read;
  read.Load(alone);
  // From comes from FromList and Subject from the record, while the original's Content-Type is
  // kept.
  EXPECT_EQ(read.GetFieldValue("From"), "Ann Lee <ann@example.com>");
  EXPECT_EQ(read.GetFieldValue("Subject"), "Built");
  EXPECT_EQ(read.GetFieldValue("Message-ID"), "<orig@example.com>");
  EXPECT_EQ(read.GetFieldValue("Content-Type"),
            "multipart/related; boundary=\"rel\"; type=\"text/html\"");
  // Neither the original subject nor the original sender may appear anywhere in the output.
  EXPECT_EQ(alone.find("the original subject"), std::string::npos) << alone;
  EXPECT_EQ(alone.find("else@example.com"), std::string::npos) << alone;
  // The body is the original's, byte for byte.
  const std::string body = kOriginalMime.substr(kOriginalMime.find("\r\n\r\n"));
  EXPECT_EQ(alone.substr(alone.size() - body.size()), body) << alone;

  // A file the message does not carry yet makes it a multipart/mixed with
  // the original as its first part; a file it carries is not added again.
  record.Attachments = {notes::AttachmentOfBytes("pic.gif", "GIF89a"),
                        notes::AttachmentOfBytes("extra.pdf", "%PDF")};
  const std::string mixed = Build(record);
  read.Load(mixed);
  EXPECT_EQ(read.GetFieldValue("Content-Type").rfind("multipart/mixed", 0), 0u) << mixed;
  ASSERT_EQ(read.GetPartCount(), 2u);
  const mime::CMimeBody* related = read.GetPart(0);
  EXPECT_EQ(related->GetBoundary(), "rel");
  ASSERT_EQ(related->GetPartCount(), 2u);
  const mime::CMimeBody* picture = related->GetPart(1);
  EXPECT_EQ(picture->GetFieldValue("Content-ID"), "<pic@x>");
  // The picture keeps the original's 14 decoded bytes, not the 6 given in the record, so the
  // original part was not replaced.
  EXPECT_EQ(picture->GetDecodedContent(), std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00,", 14));
  EXPECT_EQ(read.GetPart(1)->GetParameter("Content-Disposition", "filename"), "extra.pdf");
  // Only the added file is logged.
  EXPECT_NE(log_.Text.find("Attachments:\textra.pdf,\r\n"), std::string::npos) << log_.Text;

  // The classic layout keeps its multipart/mixed and puts the original
  // first; it too adds only the files the original does not carry.
  settings_.OutputLayout = app::OutputLayout::Classic;
  log_.Clear();
  read.Load(Build(record));
  EXPECT_EQ(read.GetFieldValue("Content-Type").rfind("multipart/mixed", 0), 0u);
  ASSERT_EQ(read.GetPartCount(), 2u);
  EXPECT_EQ(read.GetPart(0)->GetBoundary(), "rel");
  EXPECT_EQ(read.GetPart(0)->GetPartCount(), 2u);
  EXPECT_EQ(read.GetPart(1)->GetDecodedContent(), "%PDF");
  EXPECT_NE(log_.Text.find("Attachments:\textra.pdf,\r\n"), std::string::npos) << log_.Text;
  record.Attachments.clear();
  read.Load(Build(record));
  // A count of one, not the two parts of multipart/related, shows the original is still wrapped
  // even with no files.
  ASSERT_EQ(read.GetPartCount(), 1u);
}

// A standard MBOX file gets the message with LF base64 lines and writes
// it in place: its entry is the one made from the CR LF message, for a
// built message with files, "From " body lines and an item dump, and for a
// mail kept as MIME (whose own base64 part keeps CR LF in the message).
TEST_F(StandardMessageTest, MboxEntryIsTheEntryOfTheCrLfMessage) {
  // 20000 bytes of a varying pattern fill many base64 lines, so the line ends inside the
  // attachment are exercised.
  std::string file(20000, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 131 + i / 7);
  mail::MailRecord built;
  built.From = "ann@example.com";
  built.FromList = {{"Ann Lee", "ann@example.com"}};
  built.Subject = "files";
  built.DateText = "3/7/2011 9:5:0";
  // The first body line starts with "From " and the second with ">From ", both of which need
  // quoting in the entry.
  built.Body = "From the start\n>From quoted\nplain";
  built.Attachments = {notes::AttachmentOfBytes("big.bin", file),
                       notes::AttachmentOfBytes("a.txt", "From x")};
  built.ItemDump = "Subject: files\r\n";
  // kept has every field of built and adds the original MIME text and its Message-ID.
  mail::MailRecord kept = built;
  kept.MimeMessage = kOriginalMime;
  kept.MessageId = "<orig@example.com>";

  testing_support::ScratchDir dir;
  for (const mail::MailRecord* record : {&built, &kept}) {
    const std::string path = dir / "MboxFile.mbx";
    mail::MboxFile mbox;
    ASSERT_TRUE(mbox.Open(path));
    const mail::MessageSink sink = mail::MboxSink(&mbox, *record, settings_);
    // The MBOX sink asks for LF line ends, so WriteMessage writes the LF form straight into the
    // file.
    EXPECT_TRUE(sink.LfLineEnds);
    ASSERT_TRUE(mail::WriteMessage(*record, settings_, log_, mail::kMailNotWrittenLine, sink));
    ASSERT_TRUE(mbox.Close());
    // The separator uses the sender and the time taken from DateText.
    const std::string separator =
        mail::StandardMboxSeparator("ann@example.com", mail::MessageTime(record->DateText));
    // The expected entry is made separately from the CR LF message that Build returns, so both
    // routes must give the same bytes.
    const std::string expected = mail::StandardMboxEntry(Build(*record), separator);
    EXPECT_EQ(mail_testing::MaskRunDetails(testing_support::ReadFileBytes(path)),
              mail_testing::MaskRunDetails(expected));
    // The entry holds no CR at all, the kept MIME's own base64 lines included.
    EXPECT_EQ(expected.find('\r'), std::string::npos);
  }
}

}  // namespace
