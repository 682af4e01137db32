// The folder export with the system's readers and writers: each document
// of a folder is fetched from the store once on its way to the output, the
// reader taking the note the admission opened for its form and dates.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/nsf_exporter.h"
#include "ln/ln_internal.h"
#include "tests/support/store_fixture.h"

namespace {

using testing_support::ScratchDir;

struct OneDocumentCase {
  const char* name;
  const char* form;
  // The standard layout's contact cards read every person of the database
  // once more, for the groups each belongs to; the classic layout has none.
  app::OutputLayout layout;
  // The output file in the folder's directory and a text it holds.
  const char* output;
  const char* holds;
};

// A folder of one document of `form`, with a subject and a first name so
// that every kind has something to write.
std::string OneDocumentStore(const char* form) {
  return std::string(R"json({
    "documents": [{"key": "d", "form": ")json") +
         form + R"json(",
      "items": {"Subject": "Quarterly figures", "FirstName": "Quarterly figures",
                "ListName": "Quarterly figures", "Body": "See the table."}}],
    "views": [{"name": "($Inbox)", "folder": true, "entries": ["d"]}]
  })json";
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr app::OutputLayout kStandard = app::OutputLayout::Standard;
constexpr app::OutputLayout kClassic = app::OutputLayout::Classic;

class OneFetchPerDocument : public ::testing::TestWithParam<OneDocumentCase> {};

TEST_P(OneFetchPerDocument, TheNoteIsFetchedOnceFromStoreToOutput) {
  const OneDocumentCase& c = GetParam();
  ScratchDir dir;
  const std::string store = testing_support::MakeStore(dir, "one.nsf", OneDocumentStore(c.form));
  app::CLotusNotesApp app;
  engine::NsfExporter exporter(app);
  exporter.RestartSession();
  ASSERT_EQ(exporter.OpenDatabase(store, ""), 1);
  const auto catalogue =
      exporter.BuildFolderCatalogue(engine::NsfExporter::CatalogueFor::Conversion);
  ASSERT_EQ(catalogue.size(), 1u);
  const std::string folder = dir / "";
  exporter.OutputFolder = folder;
  exporter.Settings.OutputLayout = c.layout;

  engine::FolderCounts counts;
  ASSERT_EQ(exporter.ExportFolder(folder, catalogue[0].NoteId, 1, &counts), 1);

  EXPECT_EQ(counts.Written, 1u);
  EXPECT_NE(FileText(folder + c.output).find(c.holds), std::string::npos);
  EXPECT_EQ(exporter.Database.Data()->DocumentsFetched, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, OneFetchPerDocument,
    ::testing::Values(
        OneDocumentCase{"Mail", "Memo", kStandard, "MboxFile.mbx", "Subject: Quarterly figures"},
        OneDocumentCase{"ClassicMail", "Memo", kClassic, "MboxFile.mbx", "See the table."},
        OneDocumentCase{"Task", "Task", kStandard, "MboxFile.mbx", "See the table."},
        // Its warning names the document in the problems report, with its
        // subject read from the same note.
        OneDocumentCase{"OtherForm", "Phone Message", kStandard, "MboxFile.mbx",
                        "Quarterly figures"},
        OneDocumentCase{"Calendar", "Appointment", kStandard, "Quarterly figures0.ics",
                        "Quarterly figures"},
        OneDocumentCase{"Contact", "Person", kClassic, "Quarterly figures0.vcf",
                        "Quarterly figures"},
        // A UTF-16 file: that it was written is enough here.
        OneDocumentCase{"Group", "Group", kClassic, "Quarterly figures0.txt", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
