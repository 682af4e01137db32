// Where imported documents are placed: folders from the file layout, the
// system folders by name, one document in several folders, and a whole
// database in ($All) and the standard views by form.
#include <gtest/gtest.h>

#include <string>

#include "tests/dxl/dxl_fixture.h"

namespace {

using dxl_testing::Database;
using dxl_testing::DxlTest;

std::string Doc(const char* form, const char* noteid, const char* unid) {
  return std::string("<document form='") + form + "'><noteinfo noteid='" + noteid + "' unid='" + unid +
         "'/><item name='Subject'><text>" + form + "</text></item></document>\n";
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
  for (const char* expected : {"($Inbox) [folder]", "($Sent) [view]", "($Drafts) [view]", "($Trash) [folder]",
                               "($JunkMail) [folder]", "($Meetings) [view]", "($ToDo) [view]",
                               "My Contacts [view]", "Groups [view]", "Archive [folder]"})
    EXPECT_NE(views.find(expected), std::string::npos) << expected << "\n" << views;
}

TEST_F(DxlTest, WholeDatabaseFillsAllDocumentsAndTheStandardViews) {
  dxl::ImportSummary summary = ImportText(Database(
      Doc("Memo", "10", kUnidA) + Doc("Appointment", "14", kUnidB) + Doc("Task", "18", kUnidC) +
      Doc("Person", "1c", "AAAAAAAA000000000000000000000004") +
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

}  // namespace
