// What the calendar, contact and group tests share: a run log that records
// what the writers write and count, and databases built from the
// descriptions in tests/pim/fixtures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_writer.h"
#include "app/conversion_settings.h"
#include "ln/ln.h"
#include "ln/store_builder.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace pim_testing {

using testing_support::RecordingLog;

inline std::string FixturePath(const std::string& name) {
  return std::string(PELLITRANE_SOURCE_DIR) + "/tests/pim/fixtures/" + name;
}

inline std::string ReadFixture(const std::string& name) {
  return testing_support::ReadFileBytes(FixturePath(name));
}

// A test with an open database built from a fixture description, fresh
// settings, and a recording run log.
class FixtureDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Initialize(), LNNOERROR); }

  void OpenFixture(const std::string& description) {
    std::string store = dir_ / "store.nsf";
    ln::BuildStore(FixturePath(description), store);
    ASSERT_EQ(session_.GetDatabase(store, &db_), LNNOERROR);
    ASSERT_EQ(db_.Open(), LNNOERROR);
  }

  testing_support::ScratchDir dir_;
  LNNotesSession session_;
  LNDatabase db_;
  // The tests compare the classic layout's bytes unless they choose the
  // standard one.
  app::ConversionSettings settings_ = [] {
    app::ConversionSettings settings;
    settings.OutputLayout = app::OutputLayout::Classic;
    return settings;
  }();
  RecordingLog log_;
};

}  // namespace pim_testing
