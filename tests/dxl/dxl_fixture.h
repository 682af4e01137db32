// Imports hand-written DXL into a store and opens it through the LN classes,
// as the readers do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dxl/dxl_import.h"
#include "ln/ln.h"
#include "tests/support/temp_dir.h"

namespace dxl_testing {

// A whole-database export around `documents`.
inline std::string Database(const std::string& documents) {
  return "<?xml version='1.0' encoding='utf-8'?>\n"
         "<!DOCTYPE database SYSTEM 'xmlschemas/domino_8_5_3.dtd'>\n"
         "<database xmlns='http://www.lotus.com/dxl' version='8.5' "
         "replicaid='C1257A3B00512E1F' title='Mail of Ann Lee'>\n" +
         documents + "</database>\n";
}

// One Memo with note ID 0x8FA around `items`.
inline std::string Memo(const std::string& items, const std::string& attributes = "") {
  return "<document form='Memo'" + attributes +
         "><noteinfo noteid='8fa' unid='0A1B2C3D4E5F60718293A4B5C6D7E8F9'>"
         "<created><datetime>20240304T091500,00+01</datetime></created>"
         "<modified><datetime>20240305T101500,00+01</datetime></modified></noteinfo>\n" +
         items + "\n</document>\n";
}

class DxlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Initialize(), LNNOERROR); }

  // Writes `text` to `name` below the scratch folder (folders made).
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing_support::WriteFileBytes(path, text);
    return path;
  }

  // Imports the inputs into store.nsf and opens it as db_.
  dxl::ImportSummary Import(const std::vector<std::string>& inputs) {
    dxl::ImportOptions options;
    options.Inputs = inputs;
    options.StorePath = dir_ / "store.nsf";
    dxl::ImportSummary summary = dxl::ImportDxl(options);
    EXPECT_EQ(session_.GetDatabase(options.StorePath, &db_), LNNOERROR);
    EXPECT_EQ(db_.Open(), LNNOERROR);
    return summary;
  }

  dxl::ImportSummary ImportText(const std::string& dxl) {
    return Import({Write("export.dxl", dxl)});
  }

  LNDocument Document(NOTEID id = 0x8FA) {
    LNDocument doc;
    EXPECT_EQ(db_.GetDocument(id, &doc), LNNOERROR);
    EXPECT_EQ(doc.Open(), LNNOERROR);
    return doc;
  }

  // The views and folders with the note IDs of their entries.
  std::string Views() {
    LNViewFolderArray views;
    db_.GetViewFolders(&views, true);
    std::string text;
    for (LNINT i = 0; i < views.GetCount(); ++i) {
      LNViewFolder view = views[i];
      EXPECT_EQ(view.Open(0), LNNOERROR);
      text += view.GetName().str() + (view.IsFolder() ? " [folder]:" : " [view]:");
      for (LNINT e = 0; e < view.GetEntryCount(); ++e) {
        LNVFEntry entry = view[e];
        LNDocument doc;
        entry.GetDocument(&doc);
        text += " " + std::to_string(doc.GetNoteID());
      }
      text += "\n";
      view.Close();
    }
    return text;
  }

  testing_support::ScratchDir dir_;
  LNNotesSession session_;
  LNDatabase db_;
};

}  // namespace dxl_testing
