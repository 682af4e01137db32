// Descriptions that break a rule are refused with the place and the
// problem, and leave no store behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ln/store_builder.h"
#include "tests/support/temp_dir.h"

namespace {

// Pairs a description with the exact what() text it must raise, in the form "place: problem".
struct ErrorCase {
  const char* description;
  const char* message;  // what(): "place: problem"
};

class DescriptionErrors : public ::testing::TestWithParam<ErrorCase> {};

// An old store is written first so the test can show that a refused build neither replaces it nor
// leaves a temporary file beside it.
TEST_P(DescriptionErrors, NameThePlace) {
  testing_support::ScratchDir dir;
  std::string store = dir / "store.nsf";
  testing_support::WriteFileBytes(store, "the old store");
  try {
    // The third argument is the folder that attachment "file" names are resolved against, as
    // MissingAttachmentFileNamesIt shows.
    ln::BuildStoreFromText(GetParam().description, store, dir.Path());
    // Reached only if no exception is thrown; an exception of another type escapes and fails the
    // test.
    FAIL() << "accepted: " << GetParam().description;
  } catch (const ln::DescriptionError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
  // The store that was there is untouched and no temporary file is left.
  EXPECT_EQ(testing_support::ReadFileBytes(store), "the old store");
  // Counts every entry in the scratch folder; the only one expected is the old store.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DescriptionErrors,
    ::testing::Values(
        ErrorCase{"{\"title\": \"x\",\n  \"documents\": [}",
                  "line 2, column 17: malformed JSON (syntax error while parsing value - "
                  "unexpected '}'; expected '[', '{', or a literal)"},
        ErrorCase{"[]", "top level: not an object"},
        // Malformed JSON is found before any rule is checked.
        ErrorCase{"{\"documents\": [{\"colour\": 1}],\n \"views\": [{\"name\": 7}, ]}",
                  "line 2, column 25: malformed JSON (syntax error while parsing value - "
                  "unexpected ']'; expected '[', '{', or a literal)"},
        ErrorCase{R"j({"titel": "x"})j", "titel: unknown key"},
        ErrorCase{R"j({"title": 3})j", "title: not a text"},
        ErrorCase{
            R"j({"replicaId": "85257A3B-00512E1F"})j",
            "replicaId: not a replica ID (two 8-digit hexadecimal numbers, \"85257A3B:00512E1F\")"},
        ErrorCase{R"j({"documents": {}})j", "documents: not a list"},
        ErrorCase{R"j({"documents": [{}, {"colour": "red"}]})j",
                  "documents[1].colour: unknown key"},
        ErrorCase{R"j({"documents": [{"items": {"Subject": "a", "Subject": "b"}}]})j",
                  "documents[0].items.Subject: the key is given twice"},
        ErrorCase{R"j({"documents": [{"key": "a"}, {"key": "a"}]})j",
                  "documents[1].key: the key a is already used by documents[0]"},
        ErrorCase{R"j({"documents": [{"noteId": 2298}, {"noteId": 2298}]})j",
                  "documents[1]: note ID 0x8FA is already used by documents[0]"},
        ErrorCase{
            R"j({"documents": [{"noteId": 2298}], "views": [{"name": "V", "noteId": 2298}]})j",
            "views[0]: note ID 0x8FA is already used by documents[0]"},
        ErrorCase{R"j({"documents": [{"noteId": 0}]})j",
                  "documents[0].noteId: not a note ID (a whole number from 1 to 4294967295)"},
        ErrorCase{R"j({"documents": [{"noteId": 4294967296}]})j",
                  "documents[0].noteId: not a note ID (a whole number from 1 to 4294967295)"},
        ErrorCase{R"j({"documents": [{"unid": "0123"}]})j",
                  "documents[0].unid: not a universal ID (32 hexadecimal digits)"},
        ErrorCase{
            R"j({"documents": [{"unid": "0123456789ABCDEF0123456789ABCDEF"}, {"unid": "0123456789abcdef0123456789abcdef"}]})j",
            "documents[1]: UNID 0123456789ABCDEF0123456789ABCDEF is already used by documents[0]"},
        ErrorCase{
            R"j({"documents": [{"items": {"PostedDate": {"datetime": "2011-03-07 09:05"}}}]})j",
            "documents[0].items.PostedDate.datetime: not a date-time (2011-03-07T09:05:00+01:00) "
            "or a date (1980-03-15)"},
        ErrorCase{
            R"j({"documents": [{"items": {"PostedDate": {"datetime": "2011-03-07T09:05:00"}}}]})j",
            "documents[0].items.PostedDate.datetime: not a date-time (2011-03-07T09:05:00+01:00) "
            "or a date (1980-03-15)"},
        ErrorCase{
            R"j({"documents": [{"items": {"PostedDate": {"datetime": "2011-02-29T09:05:00Z"}}}]})j",
            "documents[0].items.PostedDate.datetime: not a date-time (2011-03-07T09:05:00+01:00) "
            "or a date (1980-03-15)"},
        ErrorCase{
            R"j({"documents": [{"created": "2011-03-07"}]})j",
            "documents[0].created: not a date-time with an offset (2011-03-07T09:05:00+01:00)"},
        ErrorCase{R"j({"documents": [{"signed": "yes"}]})j",
                  "documents[0].signed: not true or false"},
        ErrorCase{R"j({"documents": [{"fault": "crash"}]})j",
                  "documents[0].fault: not a document fault (\"open\" or \"read\")"},
        ErrorCase{R"j({"documents": [{"items": {"X": true}}]})j",
                  "documents[0].items.X: not an item value (a text, a list of texts, a number or a "
                  "value object)"},
        ErrorCase{R"j({"documents": [{"items": {"X": ["a", 2]}}]})j",
                  "documents[0].items.X[1]: not a text"},
        ErrorCase{R"j({"documents": [{"items": {"X": {"number": 2}}}]})j",
                  "documents[0].items.X: not a value object (one of numbers, datetime, datetimes, "
                  "richtext, html, mime, raw)"},
        ErrorCase{
            R"j({"documents": [{"items": {"X": {"numbers": [1], "datetime": "2011-01-01"}}}]})j",
            "documents[0].items.X: holds both numbers and datetime"},
        ErrorCase{R"j({"documents": [{"items": {"X": {"numbers": [1], "flag": 4}}}]})j",
                  "documents[0].items.X.flag: unknown key"},
        ErrorCase{R"j({"documents": [{"items": {"X": {"html": "<p/>", "encoding": "utf-8"}}}]})j",
                  "documents[0].items.X.encoding: not an encoding (\"utf-16le\" or \"ansi\")"},
        ErrorCase{R"j({"documents": [{"items": {"X": {"mime": ["To: a@x"]}}}]})j",
                  "documents[0].items.X.mime: not a text"},
        ErrorCase{R"j({"documents": [{"items": {"X": {"raw": "AQID"}}}]})j",
                  "documents[0].items.X: the key type is missing"},
        ErrorCase{
            R"j({"documents": [{"items": {"X": {"raw": "AQ*D", "type": 25}}}]})j",
            "documents[0].items.X.raw: not base64 (the character '*' is not in its alphabet)"},
        ErrorCase{R"j({"documents": [{"items": {"X": {"raw": "AQIDB", "type": 25}}}]})j",
                  "documents[0].items.X.raw: not base64 (its length is wrong)"},
        ErrorCase{R"j({"documents": [{"form": "Memo", "items": {"form": "Task"}}]})j",
                  "documents[0].items.form: the item Form is already given by the key form"},
        ErrorCase{
            R"j({"documents": [{"items": {"Body": {"richtext": [{"par": [{"text": "a", "colour": "red"}]}]}}}]})j",
            "documents[0].items.Body.richtext[0].par[0].colour: unknown key"},
        ErrorCase{
            R"j({"documents": [{"items": {"Body": {"richtext": [{"par": [{"text": "a", "color": "red"}]}]}}}]})j",
            "documents[0].items.Body.richtext[0].par[0].color: not a colour (#RRGGBB)"},
        ErrorCase{
            R"j({"documents": [{"items": {"Body": {"richtext": [{"table": [[["a"], "b"]]}]}}}]})j",
            "documents[0].items.Body.richtext[0].table[0][1]: not a list"},
        ErrorCase{
            R"j({"documents": [{"items": {"Body": {"richtext": [{"image": {"format": "bmp", "base64": ""}}]}}}]})j",
            "documents[0].items.Body.richtext[0].image.format: not a picture format (gif, png or "
            "jpeg)"},
        ErrorCase{
            R"j({"documents": [{"items": {"Body": {"richtext": [{"doclink": {"document": "nope"}}]}}}]})j",
            "documents[0].items.Body.richtext[0].doclink.document: no document has the key nope"},
        ErrorCase{
            R"j({"documents": [{"key": "a", "items": {"Body": {"richtext": [{"doclink": {"document": "a", "view": "Nope"}}]}}}]})j",
            "documents[0].items.Body.richtext[0].doclink.view: no view or folder is named Nope"},
        ErrorCase{
            R"j({"documents": [{"items": {"Body": {"richtext": [{"attachment": "a.pdf"}]}}}]})j",
            "documents[0].items.Body.richtext[0].attachment: the document has no attachment named "
            "a.pdf"},
        ErrorCase{R"j({"documents": [{"items": {"Body": {"richtext": [{"hr": false}]}}}]})j",
                  "documents[0].items.Body.richtext[0].hr: must be true"},
        ErrorCase{R"j({"documents": [{"items": {"Body": {"richtext": [{"quote": "x"}]}}}]})j",
                  "documents[0].items.Body.richtext[0]: not a rich-text block (par, table, "
                  "section, image, doclink, attachment or hr)"},
        ErrorCase{R"j({"documents": [{"sealed": ["Body"]}]})j",
                  "documents[0].sealed[0]: the document has no item named Body"},
        ErrorCase{
            R"j({"documents": [{"attachments": [{"name": "a", "text": "x", "base64": ""}]}]})j",
            "documents[0].attachments[0]: needs exactly one of base64, text, size and file"},
        ErrorCase{
            R"j({"documents": [{"attachments": [{"name": "a", "size": 10, "fault": "lost"}]}]})j",
            "documents[0].attachments[0].fault: not an attachment fault (\"detach\")"},
        ErrorCase{R"j({"views": [{"entries": []}]})j", "views[0]: the key name is missing"},
        ErrorCase{R"j({"views": [{"name": "V", "entries": ["ghost"]}]})j",
                  "views[0].entries[0]: no document has the key ghost"},
        ErrorCase{
            R"j({"documents": [{"key": "a"}], "views": [{"name": "V", "entries": [{"document": "a", "unread": 1}]}]})j",
            "views[0].entries[0].unread: not true or false"},
        ErrorCase{
            R"j({"documents": [{"key": "a"}], "views": [{"name": "V", "entries": ["a"], "fault": {"entry": 1}}]})j",
            "views[0].fault.entry: the view has no entry 1 (it has 1)"},
        ErrorCase{R"j({"views": [{"name": "V", "fault": "closed"}]})j",
                  "views[0].fault: not a view fault (\"open\" or {\"entry\": k})"},
        ErrorCase{R"j({"forms": [{"name": "F", "fields": [{"name": "a", "type": "string"}]}]})j",
                  "forms[0].fields[0].type: not a field type (text, number, datetime, names, "
                  "keywords or richtext)"},
        ErrorCase{R"j({"forms": [{"name": "F"}, {"name": "F"}]})j",
                  "forms[1].name: a form named F is already defined"}));

// A description file is read in passes, never whole; its errors read as
// those of the same text.
TEST(DescriptionErrors, AFileGivesTheMessagesOfItsText) {
  // Builds each text once from memory and once from a file, and requires both to give the same
  // message, line and column included.
  testing_support::ScratchDir dir;
  // The texts cover malformed JSON, a duplicated item key, an unknown view entry, a top level that
  // is not an object, and a number that overflows.
  const std::string texts[] = {
      "{\"title\": \"x\",\n  \"documents\": [}",
      "{\"documents\": [{\"key\": \"a\"}, {\"items\": {\"S\": 1, \"S\": 2}}]}",
      "{\"views\": [{\"name\": \"V\", \"entries\": [\"missing\"]}]}",
      "\"just a text\"",
      "{\"documents\": [{\"items\": {\"N\": 1e999}}]}",
  };
  for (const std::string& text : texts) {
    // Both strings stay empty when no DescriptionError is thrown, so the check on from_text is
    // what keeps two empty strings from passing as equal.
    std::string from_text, from_file;
    try {
      ln::BuildStoreFromText(text, dir / "s.nsf");
    } catch (const ln::DescriptionError& e) {
      from_text = e.what();
    }
    // The same s.nsf target is reused; only the source of the description changes.
    testing_support::WriteFileBytes(dir / "d.json", text);
    try {
      ln::BuildStore(dir / "d.json", dir / "s.nsf");
    } catch (const ln::DescriptionError& e) {
      from_file = e.what();
    }
    EXPECT_FALSE(from_text.empty()) << text;
    EXPECT_EQ(from_file, from_text) << text;
  }
}

// Place and Problem can be read separately; the problem joins dir.Path() and the file name
// directly, and no store is created.
TEST(DescriptionErrors, MissingAttachmentFileNamesIt) {
  testing_support::ScratchDir dir;
  try {
    ln::BuildStoreFromText(
        R"j({"documents": [{"attachments": [{"name": "a", "file": "missing.bin"}]}]})j",
        dir / "s.nsf", dir.Path());
    FAIL();
  } catch (const ln::DescriptionError& e) {
    EXPECT_EQ(e.Place(), "documents[0].attachments[0].file");
    EXPECT_EQ(e.Problem(), "no such file: " + dir.Path() + "missing.bin");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "s.nsf"));
}

// A store path inside a folder that does not exist is a StoreWriteError, while a description file
// that does not exist is a DescriptionError. The two failures stay distinct.
TEST(DescriptionErrors, UnwritableStore) {
  testing_support::ScratchDir dir;
  EXPECT_THROW(ln::BuildStoreFromText("{}", dir / "no/such/folder/s.nsf"), ln::StoreWriteError);
  EXPECT_THROW(ln::BuildStore(dir / "missing.json", dir / "s.nsf"), ln::DescriptionError);
}

}  // namespace

namespace {

// A number beyond every JSON number type is a bad description, not a crash.
TEST(DescriptionErrors, NumberTooLargeForAnyType) {
  // Four hundred nines fit no JSON number type, so the build must refuse the description instead
  // of crashing, and must create no store.
  testing_support::ScratchDir dir;
  // The digits are inserted unquoted, so they parse as a number rather than as text.
  std::string text =
      R"({"documents": [{"form": "Memo", "items": {"Size": )" + std::string(400, '9') + "}}]}";
  EXPECT_THROW(ln::BuildStoreFromText(text, dir / "big.nsf"), ln::DescriptionError);
  EXPECT_FALSE(std::filesystem::exists(dir / "big.nsf"));
}

}  // namespace
