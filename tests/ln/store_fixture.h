// Builds a store from a description given in the test and opens it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ln/ln.h"
#include "ln/store_builder.h"
#include "tests/support/temp_dir.h"

namespace ln_testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Initialize(), LNNOERROR); }

  // Builds `description` into a store and opens it as db_.
  void Open(const std::string& description) {
    path_ = dir_ / "store.nsf";
    ln::BuildStoreFromText(description, path_, dir_.Path());
    ASSERT_EQ(session_.GetDatabase(path_, &db_), LNNOERROR);
    ASSERT_EQ(db_.Open(), LNNOERROR);
  }

  // The first document of the store, opened.
  LNDocument Document(NOTEID id = 0x8FA) {
    LNDocument doc;
    EXPECT_EQ(db_.GetDocument(id, &doc), LNNOERROR);
    EXPECT_EQ(doc.Open(), LNNOERROR);
    return doc;
  }

  testing_support::ScratchDir dir_;
  std::string path_;
  LNNotesSession session_;
  LNDatabase db_;
};

}  // namespace ln_testing
