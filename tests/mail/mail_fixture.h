// What the mail tests share: a store built from a description given in the
// test, opened in a Notes session; fresh settings; a run log that
// records its lines and counts; and MIME bytes made comparable.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/log_writer.h"
#include "app/conversion_settings.h"
#include "ln/ln.h"
#include "tests/support/store_fixture.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

namespace mail_testing {

using testing_support::RecordingLog;

// Puts the process in a zone without daylight-saving time, so Date fields
// and local times are the same on every machine: India, UTC+05:30.
inline void UseFixedTimeZone() {
  setenv("TZ", "IST-5:30", 1);
  tzset();
}

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFixedTimeZone();
    ASSERT_EQ(session_.Initialize(), LNNOERROR);
  }

  // Builds the description into a store and opens it as db_.
  void Open(const std::string& description) {
    path_ = testing_support::MakeStore(dir_, "mail.nsf", description);
    ASSERT_EQ(session_.GetDatabase(path_, &db_), LNNOERROR);
    ASSERT_EQ(db_.Open(), LNNOERROR);
  }

  testing_support::ScratchDir dir_;
  std::string path_;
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

// The note ID of the n-th document of a description (0-based) when none
// sets its own.
inline NOTEID NoteIdOf(int n) { return 0x8FA + 4 * n; }

// MIME bytes with what changes from run to run masked: the digits of every
// boundary and the date of every "From - " separator line.
inline std::string MaskRunDetails(std::string bytes) {
  const std::string prefix = "__=_Part_Boundary_";
  const std::string digits = "NNN_NNNNNN.NNNNNN";  // the form the digits take
  for (size_t pos = bytes.find(prefix); pos != std::string::npos;
       pos = bytes.find(prefix, pos + 1)) {
    size_t start = pos + prefix.size();
    if (start + digits.size() > bytes.size()) break;
    bool matches = true;
    for (size_t i = 0; i < digits.size(); ++i) {
      char c = bytes[start + i];
      matches = matches && (digits[i] == 'N' ? (c >= '0' && c <= '9') : c == digits[i]);
    }
    if (matches) bytes.replace(start, digits.size(), digits);
  }
  const std::string separator = "From - ";
  for (size_t pos = 0; pos < bytes.size();) {
    if (bytes.compare(pos, separator.size(), separator) == 0) {
      size_t end = bytes.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = bytes.size();
      bytes.replace(pos + separator.size(), end - pos - separator.size(), "<date>");
    }
    size_t next = bytes.find('\n', pos);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return bytes;
}

}  // namespace mail_testing
