// Item reading shared by every reader: date texts in the value's own zone
// and in local time, and the text of a raw HTML body.
#include "notes/note_items.h"

#include <gtest/gtest.h>

#include "notes/attachment.h"

#include <cstdlib>
#include <ctime>

#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Calendar texts keep the value's own zone; mail dates move into local
// time, so the Date field made of them names the same moment.
TEST(NotesDateText, OwnZoneAndLocalTime) {
  setenv("TZ", "IST-5:30", 1);  // UTC+05:30 all year
  tzset();
  struct Case {
    const char* what;
    LNDatetime value;
    const char* own_zone;
    const char* local;
  };
  const Case cases[] = {
      {"UTC+01:00", LNDatetime::FromParts(2011, 3, 7, 9, 5, 0, 0, 60), "3/7/2011 9:5:0",
       "3/7/2011 13:35:0"},
      {"the local day is the next one", LNDatetime::FromParts(2011, 3, 7, 23, 0, 0, 0, -300),
       "3/7/2011 23:0:0", "3/8/2011 9:30:0"},
      {"hundredths are dropped", LNDatetime::FromParts(1999, 12, 31, 18, 29, 59, 99, 330),
       "12/31/1999 18:29:59", "12/31/1999 18:29:59"},
      {"a date without time keeps its day", LNDatetime::FromDate(2011, 3, 7), "3/7/2011 0:0:0",
       "3/7/2011 0:0:0"},
      {"no value", LNDatetime(), "0/0/0 0:0:0", "0/0/0 0:0:0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notes::NotesDateText(c.value), c.own_zone) << c.what;
    EXPECT_EQ(notes::LocalNotesDateText(c.value), c.local) << c.what;
  }
}

TEST(HtmlItemText, Utf16OrAnsiUpToTheFirstZero) {
  struct Case {
    const char* what;
    const char* raw_base64;  // the value after the type word
    const char* text;
  };
  const Case cases[] = {
      {"UTF-16LE", "PABwAD4ASABpAA==", "<p>Hi"},               // "<p>Hi"
      {"UTF-16LE ends at a zero unit", "SABpAAAAWAA=", "Hi"},  // "Hi\0X"
      // "Hi" + "X": the last byte is read with a zero high byte, and the
      // half unit left over is marked.
      {"an odd UTF-16LE value", "SABpAFg=", "HiX\xEF\xBF\xBD"},
      {"ANSI", "PHA+R3L8/GU=",
       "<p>Gr\xC3\xBC\xC3\xBC"
       "e"},  // "<p>Grüüe" in windows-1252
      {"ANSI ends at a zero byte", "YWIAYw==", "ab"},
      {"two bytes are no text", "SAA=", ""},
  };
  testing_support::ScratchDir dir;
  std::string documents;
  for (const Case& c : cases) {
    if (!documents.empty()) documents += ",";
    documents += std::string(R"({"form": "Memo", "items": {"Body": {"raw": ")") + c.raw_base64 +
                 R"(", "type": 21}}})";
  }
  LNNotesSession session;
  ASSERT_EQ(session.Initialize(), LNNOERROR);
  LNDatabase db;
  ASSERT_EQ(session.GetDatabase(testing_support::MakeStore(dir, "html.nsf",
                                                           R"({"documents": [)" + documents + "]}"),
                                &db),
            LNNOERROR);
  ASSERT_EQ(db.Open(), LNNOERROR);
  const sys::CodePage ansi("windows-1252");
  for (size_t i = 0; i < std::size(cases); ++i) {
    LNDocument document;
    ASSERT_EQ(db.GetDocument(static_cast<NOTEID>(0x8FA + 4 * i), &document), LNNOERROR);
    ASSERT_EQ(document.Open(0), LNNOERROR);
    LNItem item;
    ASSERT_EQ(document.GetItem("Body", &item), LNNOERROR);
    EXPECT_EQ(notes::HtmlItemText(item, ansi), cases[i].text) << cases[i].what;
  }
}

}  // namespace

namespace {

TEST(AttachmentBaseName, KeepsNoPath) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"report.pdf", "report.pdf"}, {"../../x.txt", "x.txt"}, {"C:\\temp\\a.doc", "a.doc"},
      {"dir/", "attachment"},       {"..", "attachment"},     {"", "attachment"},
  };
  for (const auto& c : cases) EXPECT_EQ(notes::AttachmentBaseName(c.name), c.base) << c.name;
}

}  // namespace
