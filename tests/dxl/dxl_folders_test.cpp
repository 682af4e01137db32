// Where imported documents are placed: folders from the file layout, the
// system folders by name, one document in several folders, and a whole
// database in ($All) and the standard views by form.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/dxl/dxl_fixture.h"

namespace {

using dxl_testing::Database;
using dxl_testing::DxlTest;

std::string Doc(const char* form, const char* noteid, const char* unid) {
  return std::string("<document form='") + form + "'><noteinfo noteid='" + noteid + "' unid='" +
         unid + "'/><item name='Subject'><text>" + form + "</text></item></document>\n";
}

const char* const kUnidA = "AAAAAAAA000000000000000000000001";
const char* const kUnidB = "AAAAAAAA000000000000000000000002";
const char* const kUnidC = "AAAAAAAA000000000000000000000003";

TEST_F(DxlTest, FolderTreeNamesFoldersAndSharesDocumentsByUnid) {
  Write("export/Inbox.dxl", Database(Doc("Memo", "10", kUnidA) + Doc("Memo", "14", kUnidB)));
  Write("export/($Sent).dxl", Database(Doc("Memo", "18", kUnidC)));
  Write("export/Projects/2024.dxl", Database(Doc("Memo", "10", kUnidA)));
  Write("export/Projects.dxl", Database(Doc("Memo", "14", kUnidB)));
  Write("export/To Do.dxl", Database(Doc("Task", "1c", "AAAAAAAA000000000000000000000004")));
  Write("export/notes.txt", "not an export");
  dxl::ImportSummary summary = Import({dir_ / "export"});
  EXPECT_EQ(summary.Store.Documents, 4u);
  EXPECT_EQ(summary.Files, 5u);
  // Files in name order; every folder lists each of its documents once.
  EXPECT_EQ(Views(),
            "($Sent) [view]: 24\n"
            "($Inbox) [folder]: 16 20\n"
            "Projects\\2024 [folder]: 16\n"
            "Projects [folder]: 20\n"
            "($ToDo) [view]: 28\n");
}

TEST_F(DxlTest, SystemFolderNamesAreKnownByEitherName) {
  for (const char* name : {"inbox", "Sent Items", "Drafts", "Trash", "Junk E-mail", "Calendar",
                           "Tasks", "Contacts", "Groups", "($Meetings)", "Archive"})
    Write(std::string("export/") + name + ".dxl", Database(""));
  Import({dir_ / "export"});
  std::string views = Views();
  for (const char* expected :
       {"($Inbox) [folder]", "($Sent) [view]", "($Drafts) [view]", "($Trash) [folder]",
        "($JunkMail) [folder]", "($Meetings) [view]", "($ToDo) [view]", "My Contacts [view]",
        "Groups [view]", "Archive [folder]"})
    EXPECT_NE(views.find(expected), std::string::npos) << expected << "\n" << views;
}

TEST_F(DxlTest, WholeDatabaseFillsAllDocumentsAndTheStandardViews) {
  dxl::ImportSummary summary = ImportText(
      Database(Doc("Memo", "10", kUnidA) + Doc("Appointment", "14", kUnidB) +
               Doc("Task", "18", kUnidC) + Doc("Person", "1c", "AAAAAAAA000000000000000000000004") +
               Doc("Group", "20", "AAAAAAAA000000000000000000000005") +
               Doc("Notice", "24", "AAAAAAAA000000000000000000000006") +
               "<form name='Memo'><noteinfo/></form><view name='($Inbox)'/>"));
  EXPECT_EQ(Views(),
            "($All) [view]: 16 20 24 28 32 36\n"
            "($Meetings) [view]: 20 36\n"
            "($ToDo) [view]: 24\n"
            "My Contacts [view]: 28\n"
            "Groups [view]: 32\n");
  EXPECT_EQ(summary.Notes.size(), 2u);  // the form and the view, each with a line
  LNReplicaID replica = db_.GetReplicaID();
  EXPECT_EQ(replica.GetText(), "C1257A3B:00512E1F");
  EXPECT_EQ(db_.GetTitle().str(), "Mail of Ann Lee");
}

// A Memo with a modified date and a subject, to tell copies apart.
std::string Version(const char* noteid, const char* unid, const char* modified, const char* subject,
                    const char* form = "Memo") {
  return std::string("<document form='") + form + "'><noteinfo noteid='" + noteid + "' unid='" +
         unid + "'><created><datetime>" + modified + "</datetime></created><modified><datetime>" +
         modified + "</datetime></modified></noteinfo><item name='Subject'><text>" + subject +
         "</text></item></document>\n";
}

struct SharedUnidCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // below export/
  size_t documents;
  const char* views;
  NOTEID renamed;  // 0, or the note ID of the copy that a note names
};

class SharedUnid : public DxlTest, public ::testing::WithParamInterface<SharedUnidCase> {};

// One document exported into several folder files is one document in each
// folder; anything else that shares a UNID is another document, kept
// under a new UNID with a note: nothing is dropped.
TEST_P(SharedUnid, IsOneDocumentOnlyWhenItIsTheSameInAnotherFile) {
  const SharedUnidCase& c = GetParam();
  for (const auto& [name, text] : c.files) Write("export/" + name, text);
  dxl::ImportSummary summary = Import({dir_ / "export"});
  EXPECT_EQ(summary.Store.Documents, c.documents) << c.what;
  EXPECT_EQ(Views(), c.views) << c.what;
  std::string notes;
  for (const dxl::ImportNote& note : summary.Notes) notes += note.Text + " @ " + note.Where + "\n";
  if (!c.renamed) {
    EXPECT_EQ(notes, "") << c.what;
    return;
  }
  LNDocument second = Document(c.renamed);
  const std::string renamed = second.GetUniversalID().GetText();
  EXPECT_NE(renamed, kUnidA) << c.what;
  EXPECT_NE(notes.find(std::string("the UNID ") + kUnidA + " of an earlier one"), std::string::npos)
      << c.what << "\n"
      << notes;
  EXPECT_NE(notes.find("under the UNID " + renamed), std::string::npos) << c.what << "\n" << notes;
  EXPECT_EQ(LNMailMessage(second).GetSubject().GetText().str(), "second") << c.what;
  EXPECT_EQ(LNMailMessage(Document(0x10)).GetSubject().GetText().str(), "first") << c.what;
  // The same input gives the same UNID.
  db_.Close();
  Import({dir_ / "export"});
  EXPECT_EQ(Document(c.renamed).GetUniversalID().GetText(), renamed) << c.what;
}

const char* const kMonday = "20240304T091500,00+01";
const char* const kTuesday = "20240305T091500,00+01";

INSTANTIATE_TEST_SUITE_P(
    Dxl, SharedUnid,
    ::testing::Values(
        SharedUnidCase{"the same document in two folder files",
                       {{"Inbox.dxl", Database(Version("10", kUnidA, kMonday, "first"))},
                        {"Projects.dxl", Database(Version("10", kUnidA, kMonday, "first"))}},
                       1,
                       "($Inbox) [folder]: 16\nProjects [folder]: 16\n",
                       0},
        SharedUnidCase{"twice in one file",
                       {{"Inbox.dxl", Database(Version("10", kUnidA, kMonday, "first") +
                                               Version("14", kUnidA, kMonday, "second"))}},
                       2,
                       "($Inbox) [folder]: 16 20\n",
                       0x14},
        SharedUnidCase{"twice in one file, the same note info",
                       {{"Inbox.dxl", Database(Version("10", kUnidA, kMonday, "first") +
                                               Version("10", kUnidA, kMonday, "second"))}},
                       2,
                       "($Inbox) [folder]: 16 2298\n",
                       0x8FA},
        SharedUnidCase{"another modified date in another file",
                       {{"Inbox.dxl", Database(Version("10", kUnidA, kMonday, "first"))},
                        {"Projects.dxl", Database(Version("14", kUnidA, kTuesday, "second"))}},
                       2,
                       "($Inbox) [folder]: 16\nProjects [folder]: 20\n",
                       0x14},
        SharedUnidCase{
            "another form in another file",
            {{"Inbox.dxl", Database(Version("10", kUnidA, kMonday, "first"))},
             {"Projects.dxl", Database(Version("14", kUnidA, kMonday, "second", "Reply"))}},
            2,
            "($Inbox) [folder]: 16\nProjects [folder]: 20\n",
            0x14},
        SharedUnidCase{"met again in another file, then twice in a third",
                       {{"Inbox.dxl", Database(Version("10", kUnidA, kMonday, "first"))},
                        {"Projects.dxl", Database(Version("10", kUnidA, kMonday, "first") +
                                                  Version("14", kUnidA, kMonday, "second"))}},
                       2,
                       "($Inbox) [folder]: 16\nProjects [folder]: 16 20\n",
                       0x14}),
    [](const ::testing::TestParamInfo<SharedUnidCase>& info) {
      return "Case" + std::to_string(info.index);
    });

}  // namespace
