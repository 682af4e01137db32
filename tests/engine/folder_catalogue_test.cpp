// The folder catalogue: which views and folders a conversion and a preview
// list, decided by what the catalogue is for and not by the state of the
// windows.
#include <gtest/gtest.h>

#include "engine/nsf_exporter.h"
#include "tests/support/recorders.h"
#include "tests/support/store_fixture.h"

namespace {

using Use = engine::NsfExporter::CatalogueFor;

const char* kViews = R"json({
  "views": [
    {"name": "($Inbox)", "folder": true, "noteId": 100},
    {"name": "($Alarms)", "folder": true, "noteId": 104},
    {"name": "($All)", "noteId": 108},
    {"name": "Other View", "noteId": 112}
  ]
})json";

struct CatalogueCase {
  const char* name;
  Use use;
  // What the windows last set; the catalogue must not follow it.
  std::uint8_t preview_mode;
  // The user stopped the task before the catalogue was read.
  bool stop_requested;
  std::vector<NOTEID> listed;
  bool shows_progress;
};

class FolderCatalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(FolderCatalogue, ListsWhatItsUseAsksFor) {
  const CatalogueCase& c = GetParam();
  testing_support::ScratchDir dir;
  const std::string store = testing_support::MakeStore(dir, "views.nsf", kViews);
  app::CLotusNotesApp app;
  app.PreviewMode = c.preview_mode;
  testing_support::RecordingTarget target;
  engine::NsfExporter exporter(app);
  const std::atomic<bool> stop{c.stop_requested};
  exporter.JoinJob(&stop, nullptr);
  exporter.ProgressTarget = &target;
  exporter.RestartSession();
  ASSERT_EQ(exporter.OpenDatabase(store, ""), 1);

  std::vector<NOTEID> listed;
  for (const engine::FolderEntry& entry : exporter.BuildFolderCatalogue(c.use))
    listed.push_back(entry.NoteId);

  EXPECT_EQ(listed, c.listed);
  EXPECT_EQ(!target.Only(sys::WM_PREVIEW_SETRANGE).empty(), c.shows_progress);
}

INSTANTIATE_TEST_SUITE_P(
    BothUses, FolderCatalogue,
    ::testing::Values(
        // The alarms folder is listed by the preview only.
        CatalogueCase{"Conversion", Use::Conversion, 0, false, {100, 108}, false},
        CatalogueCase{"ConversionAfterAPreview", Use::Conversion, 1, false, {100, 108}, false},
        CatalogueCase{"Preview", Use::Preview, 1, false, {100, 104, 108}, true},
        CatalogueCase{"PreviewAfterAConversion", Use::Preview, 0, false, {100, 104, 108}, true},
        // A stop ends the preview's catalogue; a conversion's stays whole
        // and takes the stop between its folders.
        CatalogueCase{"PreviewStopped", Use::Preview, 1, true, {}, true},
        CatalogueCase{"ConversionStopped", Use::Conversion, 0, true, {100, 108}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
