// Every construct of a database description, built into a store and read
// back through the LN classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ln/store_fixture.h"

namespace {

using ln_testing::StoreTest;

// Uppercase hex, high nibble first, two digits per byte. The bytes 0x00 0x05 give "0005", the form
// raw_hex uses.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Sizes the buffer from GetValueSize, then cuts it to the count Read reports. A shorter read
// leaves no trailing zero bytes.
std::string RawValue(const LNItem& item) {
  std::string bytes(item.GetValueSize(), '\0');
  bytes.resize(item.Read(bytes.data(), bytes.size()));
  return bytes;
}

// One item value and how every typed reader must see it. An empty string or empty vector means
// that reader yields nothing for this value.
struct ItemCase {
  const char* json;
  LNITEMTYPE type;
  LNITEMFLAGS flags;
  const char* raw_hex;  // the raw value, type word first
  const char* text;     // LNText::GetText(";")
  const char* times;    // LNDatetimes::GetText(";")
  std::vector<double> numbers;
  const char* mime = "";  // LNMimeItem::GetMessage
};

class ItemValues : public StoreTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemValues, RoundTrip) {
  const ItemCase& c = GetParam();
  // Puts the case's JSON in item X of a single Memo document. That document gets the first
  // assigned note ID, 0x8FA, which is Document()'s default.
  Open(std::string(R"j({"documents": [{"form": "Memo", "items": {"X": )j") + c.json + "}}]}");
  LNDocument doc = Document();
  LNItem item;
  ASSERT_EQ(doc.GetItem("X", &item), LNNOERROR);
  EXPECT_EQ(item.GetType(), c.type);
  EXPECT_EQ(item.GetFlags(), c.flags);
  EXPECT_EQ(Hex(RawValue(item)), c.raw_hex);
  // Every case is read through every typed class. A class that does not match the type must give
  // empty text, no times, no numbers and no message, not an error.
  EXPECT_EQ(LNText(item).GetText().str(), c.text);
  EXPECT_EQ(LNDatetimes(item).GetText().str(), c.times);
  LNNumbers numbers(item);
  ASSERT_EQ(numbers.GetCount(), static_cast<LNINT>(c.numbers.size()));
  for (size_t i = 0; i < c.numbers.size(); ++i)
    EXPECT_EQ(numbers[static_cast<LNINT>(i)], c.numbers[i]);
  EXPECT_EQ(LNMimeItem(item).GetMessage(), c.mime);
  // A text, number or time item read as rich text is empty, not an error.
  if (c.type != LNITEMTYPE_RICHTEXT) {
    EXPECT_EQ(LNRichText(item).GetText().str(), "");
  }
}

// Types are written in decimal. Per the raw_hex comment, the first two bytes are the type word in
// little-endian order: 1280 is 0x0500 and starts 0005. 0x7F01 is 32513, the type given to the raw
// case that reads back as MIME.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ItemValues,
    ::testing::Values(
        ItemCase{R"j("Hello")j", 1280, 4, "000548656C6C6F00", "Hello", "", {}},
        ItemCase{R"j(["a", "b"])j",
                 1280,
                 4,
                 "0005610062"
                 "00",
                 "a;b",
                 "",
                 {}},
        ItemCase{R"j([])j", 1280, 4, "0005", "", "", {}},
        ItemCase{R"j(12)j", 768, 4, "00030000000000002840", "", "", {12}},
        ItemCase{R"j(1.5)j", 768, 4, "0003000000000000F83F", "", "", {1.5}},
        ItemCase{R"j({"numbers": [1, 2]})j",
                 768,
                 4,
                 "0003000000000000F03F0000000000000040",
                 "",
                 "",
                 {1, 2}},
        ItemCase{R"j({"datetime": "2011-03-07T09:05:00+01:00"})j",
                 1024,
                 4,
                 "000470E531799009AF04",
                 "",
                 "03/07/2011 09:05:00",
                 {}},
        ItemCase{R"j({"datetime": "1980-03-15"})j",
                 1024,
                 4,
                 "0004000000005083A904",
                 "",
                 "03/15/1980",
                 {}},
        ItemCase{R"j({"datetimes": ["2011-03-07T09:05:00Z", "2011-03-08"], "flags": 8})j",
                 1025,
                 8,
                 "01040200000070E531019009AF0400000000B009AF04",
                 "",
                 "03/07/2011 09:05:00;03/08/2011",
                 {}},
        ItemCase{R"j({"richtext": ["Hi"]})j",
                 1,
                 0,
                 "01000100150000000002000E00000000000000FFFFFFFF000000004869",
                 "",
                 "",
                 {}},
        ItemCase{R"j({"html": "<p>\u00e9</p>"})j",
                 21,
                 0,
                 "15003C0070003E00E9003C002F0070003E00",
                 "",
                 "",
                 {}},
        ItemCase{R"j({"html": "<p>\u00e9</p>", "encoding": "ansi"})j",
                 21,
                 0,
                 "15003C703EE93C2F703E",
                 "",
                 "",
                 {}},
        ItemCase{R"j({"raw": "AQID", "type": 25})j", 25, 0, "1900010203", "", "", {}},
        ItemCase{R"j({"mime": "To: a@x\r\n\r\nHi\u00e9"})j",
                 0x7F01,
                 0,
                 "017F546F3A206140780D0A0D0A4869C3A9",
                 "",
                 "",
                 {},
                 "To: a@x\r\n\r\nHi\xC3\xA9"},
        ItemCase{R"j({"raw": "SGk=", "type": 32513})j", 0x7F01, 0, "017F4869", "", "", {}, "Hi"},
        ItemCase{R"j({"raw": "AQID", "type": 1280, "flags": 4})j",
                 1280,
                 4,
                 "0005010203",
                 "\x01\x02\x03",
                 "",
                 {}}));

// Checks the database title and replica ID, each document's dates and flags, universal-ID
// handling, and lookups by form.
TEST_F(StoreTest, DocumentFactsAndDefaults) {
  Open(R"j({"title": "T", "replicaId": "85257A3B:00512E1F", "documents": [
    {"form": "Memo"},
    {"noteId": 2302, "form": "Task", "created": "2011-03-07T09:05:00+01:00",
     "modified": "2012-01-02T03:04:05-05:30", "signed": true, "encrypted": true},
    {"unid": "0123456789ABCDEF0123456789ABCDEF", "form": "Memo"}]})j");
  EXPECT_EQ(db_.GetTitle().str(), "T");
  EXPECT_EQ(db_.GetReplicaID().GetText(), "85257A3B:00512E1F");

  // Assigned note IDs start at 0x8FA and step by 4, skipping given ones.
  LNDocument first = Document(0x8FA);
  // 0x8FA + 4 would be 0x8FE, which is 2302 and is taken by the second document. The third
  // document skips it and gets 0x902.
  LNDocument second = Document(2302);
  LNDocument third = Document(0x902);
  // A document with no created date reads a fixed default. The same value appears for the Person
  // document in FormsAndNotesAskedAgainGiveTheSameAnswers.
  EXPECT_EQ(first.GetCreated().GetText().str(), "01/01/2011 00:00:00");
  EXPECT_FALSE(first.IsSigned());
  EXPECT_FALSE(first.IsEncrypted());
  EXPECT_EQ(second.GetCreated().GetText().str(), "03/07/2011 09:05:00");
  // Time zones are minutes east of UTC: +01:00 gives 60 and -05:30 gives -330. The text keeps the
  // local time, 09:05.
  EXPECT_EQ(second.GetCreated().GetTimeZone(), 60);
  EXPECT_EQ(second.GetLastModified().GetTimeZone(), -330);
  EXPECT_TRUE(second.IsSigned());
  EXPECT_TRUE(second.IsEncrypted());
  EXPECT_EQ(third.GetUniversalID().GetText(), "0123456789ABCDEF0123456789ABCDEF");
  // A derived UNID starts with the replica ID and holds the note ID.
  LNUniversalID unid = first.GetUniversalID();
  // The two halves of the replica ID 85257A3B:00512E1F fill File[0] and File[1], and Note[0]
  // carries the note ID.
  EXPECT_EQ(unid.File[0], 0x85257A3Bu);
  EXPECT_EQ(unid.File[1], 0x00512E1Fu);
  EXPECT_EQ(unid.Note[0], 0x8FAu);

  // A failed lookup leaves a null handle. Open on it returns LNERR_NULL_OBJECT rather than
  // throwing.
  LNDocument missing;
  EXPECT_EQ(db_.GetDocument(0x1234, &missing), LNERR_NOTE_NOT_FOUND);
  EXPECT_TRUE(missing.IsNull());
  EXPECT_EQ(missing.Open(), LNERR_NULL_OBJECT);
  EXPECT_FALSE(missing.IsOpen());

  // A document is found by its universal ID, given or derived.
  LNDocument by_unid;
  EXPECT_EQ(db_.GetDocument(third.GetUniversalID(), &by_unid), LNNOERROR);
  EXPECT_EQ(by_unid.GetNoteID(), 0x902u);
  EXPECT_EQ(db_.GetDocument(unid, &by_unid), LNNOERROR);
  EXPECT_EQ(by_unid.GetNoteID(), 0x8FAu);
  LNUniversalID unknown;
  // This ID differs from the given UNID only in its first four digits, so a lookup must match the
  // whole ID.
  ASSERT_TRUE(ln::ParseUniversalId("FFFF456789ABCDEF0123456789ABCDEF", &unknown));
  EXPECT_EQ(db_.GetDocument(unknown, &by_unid), LNERR_NOTE_NOT_FOUND);
  EXPECT_TRUE(by_unid.IsNull());

  // The documents of one form, in note ID order; the name is compared exactly.
  EXPECT_EQ(db_.GetDocumentsOfForm("Memo"), (std::vector<NOTEID>{0x8FA, 0x902}));
  EXPECT_EQ(db_.GetDocumentsOfForm("Task"), (std::vector<NOTEID>{2302}));
  EXPECT_TRUE(db_.GetDocumentsOfForm("memo").empty());
}

// The description names three items, but there are four: Form comes first, then the items in the
// order written.
TEST_F(StoreTest, ItemsKeepTheirOrderAndNamesIgnoreCase) {
  Open(R"j({"documents": [{"form": "Memo", "items": {"Zeta": "z", "alpha": "a", "Mid": 3}}]})j");
  LNDocument doc = Document();
  LNItemArray items;
  ASSERT_EQ(doc.GetItems(&items), LNNOERROR);
  ASSERT_EQ(items.GetCount(), 4);
  EXPECT_EQ(items[0].GetName().str(), "Form");
  EXPECT_EQ(items[1].GetName().str(), "Zeta");
  EXPECT_EQ(items[2].GetName().str(), "alpha");
  EXPECT_EQ(items[3].GetName().str(), "Mid");
  EXPECT_EQ(doc.GetItemCount(), 4);
  LNItemArray numbers;
  doc.GetItems(&numbers, LNITEMTYPE_NUMBER);
  ASSERT_EQ(numbers.GetCount(), 1);
  EXPECT_EQ(numbers[0].GetName().str(), "Mid");
  // Item names are matched regardless of case. View names are not, as ViewFolderExists("($inbox)")
  // shows.
  EXPECT_TRUE(doc.HasItem("ALPHA"));
  EXPECT_FALSE(doc.HasItem("beta"));
  LNText text;
  // A failed GetItem leaves the LNText null, and reading it gives empty text instead of throwing.
  EXPECT_EQ(doc.GetItem("beta", &text), LNERR_ITEM_NOT_FOUND);
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.GetText().str(), "");
}

// Copies of a document share one note. Closing through doc also closes mail, and a handle built
// from the note handle is already open.
TEST_F(StoreTest, HandlesShareOneNote) {
  Open(R"j({"documents": [{"form": "Memo", "items": {"Subject": "S"}}]})j");
  LNDocument doc;
  ASSERT_EQ(db_.GetDocument(0x8FA, &doc), LNNOERROR);
  EXPECT_FALSE(doc.IsOpen());
  // Reading from an unopened document throws; it does not return a status.
  EXPECT_THROW(doc.HasItem("Subject"), LNError);
  ASSERT_EQ(doc.Open(0), LNNOERROR);
  LNMailMessage mail = doc;
  EXPECT_TRUE(mail.IsOpen());
  doc.Close();
  EXPECT_FALSE(mail.IsOpen());
  ASSERT_EQ(mail.Open(0), LNNOERROR);
  EXPECT_EQ(mail.GetSubject().GetText().str(), "S");
  // A handle passed to code that only gets the note handle.
  LNDocument again(mail.GetNoteHandle());
  EXPECT_TRUE(again.IsOpen());
  EXPECT_EQ(again.GetNoteID(), 0x8FAu);
}

TEST_F(StoreTest, ViewsEntriesAndOrder) {
  // In ($Inbox), null becomes a null entry at position 1. The object entry marks b as unread.
  Open(R"j({"documents": [{"key": "a", "form": "Memo"}, {"key": "b", "form": "Memo"}],
    "views": [
      {"name": "($All)", "entries": ["a", "b"]},
      {"name": "($Inbox)", "folder": true, "entries": [{"document": "b", "unread": true}, null, "a"]},
      {"name": "Projects\\2024", "folder": true, "type": 3, "noteId": 4000,
       "unid": "000000010000000200000003000000ff"}]})j");
  LNViewFolderArray views;
  ASSERT_EQ(db_.GetViewFolders(&views), LNNOERROR);
  ASSERT_EQ(views.GetCount(), 3);
  EXPECT_EQ(views[0].GetName().str(), "($All)");
  EXPECT_FALSE(views[0].IsFolder());
  EXPECT_EQ(views[2].GetName().str(), "Projects\\2024");
  EXPECT_EQ(views[2].GetType(), 3);
  EXPECT_EQ(views[2].GetNoteID(), 4000u);
  LNViewFolderArray only_views;
  // Passing false leaves folders out, so only ($All) remains.
  db_.GetViewFolders(&only_views, false);
  EXPECT_EQ(only_views.GetCount(), 1);
  EXPECT_TRUE(db_.ViewFolderExists("($Inbox)"));
  EXPECT_FALSE(db_.ViewFolderExists("($inbox)"));

  LNViewFolder inbox;
  ASSERT_EQ(db_.GetViewFolder(views[1].GetNoteID(), &inbox), LNNOERROR);
  // Asking an unopened view for its count throws, like reading an unopened document.
  EXPECT_THROW(inbox.GetEntryCount(), LNError);
  ASSERT_EQ(inbox.Open(65537), LNNOERROR);
  ASSERT_EQ(inbox.GetEntryCount(), 3);
  // Entry 0 is document b (0x8FE, unread), entry 1 is the null entry, and entry 2 is document a.
  LNVFEntry e0 = inbox[0], e1 = inbox[1], e2 = inbox[2];
  EXPECT_TRUE(e0.IsUnread());
  EXPECT_FALSE(e0.IsNull());
  EXPECT_TRUE(e1.IsNull());
  EXPECT_FALSE(e2.IsUnread());
  LNDocument doc;
  ASSERT_EQ(e0.GetDocument(&doc), LNNOERROR);
  EXPECT_EQ(doc.GetNoteID(), 0x8FEu);
  EXPECT_EQ(e1.GetDocument(&doc), LNERR_NULL_ENTRY);
  // An index equal to the count is out of range and throws.
  EXPECT_THROW(inbox[3], LNError);

  // A view's UNID is derived like a document's; a given one is kept.
  EXPECT_EQ(inbox.GetUniversalID().Note[0], inbox.GetNoteID());
  LNViewFolder by_name;
  ASSERT_EQ(db_.GetViewFolder("Projects\\2024", &by_name), LNNOERROR);
  // The given UNID ends in lowercase "ff" but reads back in uppercase.
  EXPECT_EQ(by_name.GetUniversalID().GetText(), "000000010000000200000003000000FF");

  LNViewFolder missing;
  // Note ID 1 belongs to no view. The failed lookup leaves a null handle that refuses Open.
  EXPECT_EQ(db_.GetViewFolder(1, &missing), LNERR_VIEW_NOT_FOUND);
  EXPECT_EQ(missing.Open(), LNERR_NULL_OBJECT);
  EXPECT_THROW(missing.GetEntryCount(), LNError);
}

TEST_F(StoreTest, FormsStandardAndDescribed) {
  // The documents get 0x8FA (Memo), 0x8FE (Person), 0x902 (Odd), 0x906 (Nowhere) and 0x90A (no
  // form at all).
  Open(
      R"j({"forms": [{"name": "Memo", "fields": [{"name": "Subject"}, {"name": "When", "type": "datetime"}]},
                     {"name": "Odd", "fields": []}],
    "documents": [{"form": "Memo"}, {"form": "Person"}, {"form": "Odd"}, {"form": "Nowhere"}, {}]})j");
  LNForm form;
  ASSERT_EQ(Document(0x8FA).GetFormNote(&form), LNNOERROR);
  EXPECT_EQ(form.GetName().str(), "Memo");
  LNFormFieldArray fields;
  EXPECT_THROW(form.GetFormFields(&fields), LNError);  // not open
  ASSERT_EQ(form.Open(0), LNNOERROR);
  ASSERT_EQ(form.GetFormFields(&fields, LNFIELDTYPE_ALL), LNNOERROR);
  ASSERT_EQ(fields.GetCount(), 2);  // the description replaces the standard Memo
  EXPECT_EQ(fields[1].GetName().str(), "When");
  EXPECT_EQ(fields[1].GetType(), LNFIELDTYPE_DATETIME);
  form.GetFormFields(&fields, LNFIELDTYPE_DATETIME);
  EXPECT_EQ(fields.GetCount(), 1);

  ASSERT_EQ(Document(0x8FE).GetFormNote(&form), LNNOERROR);
  form.Open();
  form.GetFormFields(&fields);
  // Person has no description, so the standard form's 62 fields come back.
  ASSERT_EQ(fields.GetCount(), 62);
  EXPECT_EQ(fields[0].GetName().str(), "MailAddress");
  EXPECT_EQ(fields[61].GetName().str(), "Comment");
  EXPECT_EQ(fields[61].GetType(), LNFIELDTYPE_RICHTEXT);

  // Odd is described with no fields, yet its form is still found.
  ASSERT_EQ(Document(0x902).GetFormNote(&form), LNNOERROR);
  try {
    // Nowhere names a form that is neither described nor standard. GetFormNote throws
    // LNERR_FORM_NOT_FOUND rather than returning it.
    Document(0x906).GetFormNote(&form);
    FAIL() << "a form without definition";
  } catch (const LNError& e) {
    EXPECT_EQ(e.GetStatus(), LNERR_FORM_NOT_FOUND);
  }
  // A document with no form at all also throws.
  EXPECT_THROW(Document(0x90A).GetFormNote(&form), LNError);
}

// A store keeps its forms and the last note it read; asking again, in any
// order, gives the first answers.
TEST_F(StoreTest, FormsAndNotesAskedAgainGiveTheSameAnswers) {
  // The Odd description replaces nothing standard. Person uses the standard form, and Nowhere has
  // no form, so each kind of answer is cached.
  Open(R"j({"forms": [{"name": "Odd", "fields": [{"name": "A"}]}],
    "documents": [{"form": "Odd", "created": "2001-02-03T04:05:06Z"}, {"form": "Person"},
                  {"form": "Nowhere", "created": "2009-08-07T06:05:04Z"}]})j");
  const struct {
    NOTEID id;
    const char* form;  // "" for none defined
    LNINT fields;
    const char* created;
  } expected[] = {{0x8FA, "Odd", 1, "02/03/2001 04:05:06"},
                  {0x8FE, "Person", 62, "01/01/2011 00:00:00"},
                  {0x902, "", 0, "08/07/2009 06:05:04"}};
  // Two rounds, with each document asked twice in a row, so cached forms and the last note read
  // are met both repeated and interleaved.
  for (int round = 0; round < 2; ++round)
    for (const auto& e : expected)
      for (int again = 0; again < 2; ++again) {
        LNDocument doc = Document(e.id);
        EXPECT_EQ(doc.GetCreated().GetText().str(), e.created) << e.id;
        LNForm form;
        try {
          ASSERT_EQ(doc.GetFormNote(&form), LNNOERROR);
          ASSERT_EQ(form.Open(), LNNOERROR);
          LNFormFieldArray fields;
          form.GetFormFields(&fields);
          EXPECT_EQ(form.GetName().str(), e.form);
          EXPECT_EQ(fields.GetCount(), e.fields) << e.form;
        } catch (const LNError& error) {
          EXPECT_EQ(error.GetStatus(), LNERR_FORM_NOT_FOUND);
          EXPECT_STREQ(e.form, "") << e.id;
        }
      }
}

TEST_F(StoreTest, AttachmentsOfEveryKindDetach) {
  std::string file = dir_ / "files";
  std::filesystem::create_directory(file);
  testing_support::WriteFileBytes(dir_ / "files/x.doc", "from a file");
  // The five attachments are given as base64, text, generated bytes, a file relative to the
  // scratch folder, and an entry marked to fail its detach.
  Open(R"j({"documents": [{"form": "Memo", "attachments": [
    {"name": "a.pdf", "base64": "JVBERi0xLjQK"},
    {"name": "a.txt", "text": "h\u00e9"},
    {"name": "big.bin", "size": 70000, "seed": 7},
    {"name": "x.doc", "file": "files/x.doc"},
    {"name": "gone.bin", "text": "x", "fault": "detach"}]}]})j");
  LNDocument doc = Document();
  ASSERT_TRUE(doc.HasAttachments());
  LNAttachmentArray list;
  ASSERT_EQ(doc.GetAttachments(&list), LNNOERROR);
  ASSERT_EQ(list.GetCount(), 5);
  std::vector<std::string> expected = {"%PDF-1.4\n", "h\xC3\xA9", "", "from a file"};
  for (int i = 0; i < 4; ++i) {
    std::string out = dir_ / ("out" + std::to_string(i));
    ASSERT_EQ(list[i].Detach(out), LNNOERROR) << i;
    std::string bytes = testing_support::ReadFileBytes(out);
    if (i == 2) {
      ASSERT_EQ(bytes.size(), 70000u);
      for (size_t b = 0; b < bytes.size(); ++b)
        ASSERT_EQ(static_cast<unsigned char>(bytes[b]), (b * 31 + 7) % 256) << b;
    } else {
      EXPECT_EQ(bytes, expected[i]);
    }
    // The reported size must match the detached length, for example 3 for the UTF-8 text and 70000
    // for big.bin.
    EXPECT_EQ(list[i].GetSize(), i == 2 ? 70000u : expected[i].size());
  }
  EXPECT_EQ(list[2].GetAttachmentName().str(), "big.bin");
  std::string gone = dir_ / "gone";
  // A detach that fails with LNERR_CANNOT_DETACH must leave no output file behind.
  EXPECT_EQ(list[4].Detach(gone), LNERR_CANNOT_DETACH);
  EXPECT_FALSE(std::filesystem::exists(gone));
  // A target inside a folder that does not exist gives LNERR_FILE_CREATE, not a detach error.
  EXPECT_EQ(list[0].Detach(dir_ / "no/such/folder/a.pdf"), LNERR_FILE_CREATE);
}

// The replica ID depends on the title. Adding a document keeps it the same, and a different title
// changes it.
TEST_F(StoreTest, ReplicaIdFollowsTheTitle) {
  auto replica = [&](const std::string& description, const std::string& name) {
    std::string path = dir_ / name;
    ln::BuildStoreFromText(description, path);
    LNDatabase db;
    session_.GetDatabase(path, &db);
    EXPECT_EQ(db.Open(), LNNOERROR);
    return db.GetReplicaID();
  };
  LNReplicaID a = replica(R"j({"title": "Mail of Ann Lee"})j", "a.nsf");
  LNReplicaID b = replica(R"j({"title": "Mail of Ann Lee", "documents": [{}]})j", "b.nsf");
  LNReplicaID c = replica(R"j({"title": "Mail of Bob Roe"})j", "c.nsf");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // A default-built LNReplicaID is the comparison point: the derived ID must differ from it.
  EXPECT_NE(a, LNReplicaID());
}

// Two builds of one description, including a doclink and a view, must produce identical files.
TEST_F(StoreTest, BuildsTheSameBytesEveryRun) {
  std::string description = R"j({"title": "Same", "documents": [{"key": "a", "form": "Memo",
    "items": {"Body": {"richtext": [{"doclink": {"document": "a"}}]}}}], "views": [{"name": "V", "entries": ["a"]}]})j";
  ln::BuildStoreFromText(description, dir_ / "one.nsf");
  ln::BuildStoreFromText(description, dir_ / "two.nsf");
  EXPECT_EQ(testing_support::ReadFileBytes(dir_ / "one.nsf"),
            testing_support::ReadFileBytes(dir_ / "two.nsf"));
}

// mkdb reads a description in passes, one document or view at a time; the
// order of the top-level keys (views before the documents they list, the
// title that names the replica last) and reading from a file instead of
// text must not change a byte of the store.
TEST_F(StoreTest, TopLevelOrderAndSourceDoNotChangeTheStore) {
  // The four top-level parts are kept apart so they can be joined in any order.
  const std::string title = R"j("title": "Order")j";
  const std::string forms = R"j("forms": [{"name": "Custom", "fields": [{"name": "A"}]}])j";
  const std::string documents = R"j("documents": [
    {"key": "a", "form": "Memo", "items": {"Body": {"richtext": [{"doclink": {"document": "b", "view": "V"}}]}}},
    {"key": "b", "form": "Custom", "items": {"A": "x"}, "attachments": [{"name": "t.txt", "text": "hello"}]}])j";
  const std::string views = R"j("views": [{"name": "V", "folder": true, "entries": ["b", "a"]},
                                          {"name": "W", "entries": ["a"]}])j";
  // Puts a comma only between parts. After "{" the size is 1, so the first part gets no comma: {a,
  // b}.
  auto join = [](std::initializer_list<std::string> parts) {
    std::string text = "{";
    for (const std::string& part : parts) text += (text.size() > 1 ? ", " : "") + part;
    return text + "}";
  };
  // The first order serves as the reference bytes for every other order.
  ln::BuildStoreFromText(join({title, forms, documents, views}), dir_ / "canonical.nsf");
  const std::string expected = testing_support::ReadFileBytes(dir_ / "canonical.nsf");
  const std::string orders[] = {join({views, documents, forms, title}),
                                join({documents, title, views, forms}),
                                join({forms, views, title, documents})};
  // Each order is built twice, from text and from a file, and both results must match the
  // reference byte for byte.
  for (const std::string& text : orders) {
    ln::BuildStoreFromText(text, dir_ / "text.nsf");
    EXPECT_EQ(testing_support::ReadFileBytes(dir_ / "text.nsf"), expected) << text;
    testing_support::WriteFileBytes(dir_ / "description.json", text);
    ln::BuildStore(dir_ / "description.json", dir_ / "file.nsf");
    EXPECT_EQ(testing_support::ReadFileBytes(dir_ / "file.nsf"), expected) << text;
  }
}

}  // namespace
