// What the mail tests share: a store built from a description given in the
// test, opened in a Notes session; settings of their own; a run log that
// records its lines and counts; and MIME bytes made comparable.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "app/log_writer.h"
#include "app/lotus_notes_app.h"
#include "ln/ln.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"

namespace mail_testing {

// Records what the writers log.
class RecordingLog : public app::LogWriter {
 public:
  void Write(std::string_view text) override { text_ += text; }
  void AddEvent(const std::string& text) override { events_.push_back(text); }
  void CountWarning() override { ++warnings_; }
  void CountError() override { ++errors_; }

  const std::string& Text() const { return text_; }
  int Errors() const { return errors_; }
  int Warnings() const { return warnings_; }
  void Clear() {
    text_.clear();
    errors_ = warnings_ = 0;
  }

 private:
  std::string text_;
  std::vector<std::string> events_;
  int errors_ = 0;
  int warnings_ = 0;
};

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
  app::CLotusNotesApp settings_;
  RecordingLog log_;
};

// The note ID of the n-th document of a description (0-based) when none
// sets its own.
inline NOTEID NoteIdOf(int n) { return 0x8FA + 4 * n; }

// MIME bytes with what changes from run to run masked: the digits of every
// boundary and the date of every "From - " separator line.
inline std::string MaskRunDetails(const std::string& bytes) {
  std::string masked = std::regex_replace(bytes, std::regex(R"(__=_Part_Boundary_\d{3}_\d{6}\.\d{6})"),
                                          "__=_Part_Boundary_NNN_NNNNNN.NNNNNN");
  return std::regex_replace(masked, std::regex("(^|\n)From - [^\r\n]*"), "$1From - <date>");
}

}  // namespace mail_testing
