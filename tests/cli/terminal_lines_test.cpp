// What a person watching a run reads on standard error: one line per
// warning and error naming where it happened, and one progress line that
// fits the terminal.
#include <cerrno>

#include <gtest/gtest.h>

#include "cli/problem_line.h"
#include "cli/progress_line.h"

namespace {

engine::CountedProblem Problem(bool error, app::ProblemPlace place, std::string what,
                               std::optional<sys::WriteFailure> failure = std::nullopt) {
  return {error, std::move(place), std::move(what), std::move(failure)};
}

TEST(ProblemLine, NamesTheDatabaseFolderAndDocumentWithTheReasonAndTheNextStep) {
  const std::string report = "/logs/run_problems.csv";
  const struct {
    const char* what;
    engine::CountedProblem problem;
    std::string line;
  } cases[] = {
      {"a document not written, with the system's reason",
       Problem(true, {"/m/mail.nsf", "Inbox", 8, "", "Memo", "Quarterly numbers"},
               "ERROR:Mail Entry is Not Dump", sys::WriteFailure{"/o/Inbox/MboxFile.mbx", EACCES}),
       "mail.nsf: Inbox: \"Quarterly numbers\": error: Mail Entry is Not Dump (Permission "
       "denied: /o/Inbox/MboxFile.mbx); the problems report /logs/run_problems.csv lists the "
       "document"},
      {"a document without a subject is named by its note ID",
       Problem(true, {"/m/mail.nsf", "Inbox", 8, "", "Memo", ""},
               "ERROR:Document items cannot be read: checksum"),
       "mail.nsf: Inbox: document with note ID 8: error: Document items cannot be read: "
       "checksum; the problems report /logs/run_problems.csv lists the document"},
      {"a reason the line already gives is not repeated",
       Problem(true, {"/m/mail.nsf", "Inbox", 0, "", "", ""},
               "ERROR: Folder path :\t /o/Inbox/ cannot be created: Permission denied",
               sys::WriteFailure{"/o/Inbox/", EACCES}),
       "mail.nsf: Inbox: error: Folder path : /o/Inbox/ cannot be created: Permission denied; "
       "check that the destination can be written and has room"},
      {"a database that cannot be opened",
       Problem(true, {"/m/gone.nsf", "", 0, "", "", ""},
               "ERROR: Database cannot be Opened File does not exist"),
       "gone.nsf: error: Database cannot be Opened File does not exist; check the path; "
       "`pellitrane check FILE` tells whether it is a sound NSF store"},
      {"a body that was not converted is a warning with a way out",
       Problem(false, {"/m/mail.nsf", "Sent", 9, "", "Memo", "Hi"},
               "WARNING:Body not converted: the item Body is of type 7"),
       "mail.nsf: Sent: \"Hi\": warning: Body not converted: the item Body is of type 7; "
       "re-export the document from Notes in a readable form, or keep the original; the "
       "problems report /logs/run_problems.csv lists it"},
      {"control characters of a name are shown, never obeyed",
       Problem(false, {"/m/mail.nsf", "In\x1b[2Jbox", 9, "", "", "Hi\r\nthere\xc2\x9b"},
               "WARNING:Document cannot be opened"),
       "mail.nsf: In\\x1B[2Jbox: \"Hi there\\x9B\": warning: Document cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cli::ProblemLine(c.problem, report), c.line);
  }
}

TEST(ProblemLine, AFullDiskSaysWhatToDo) {
  EXPECT_EQ(cli::DiskFullLine({"/o/mail.nsf/Inbox/MboxFile.mbx", ENOSPC}),
            "No space left on device while writing /o/mail.nsf/Inbox/MboxFile.mbx; the run was "
            "stopped. Free space and run again with --resume.");
}

TEST(ProgressLine, ShowsTheRunsPlaceRateAndTimeLeftWithinTheWidth) {
  cli::ProgressState state;
  state.Database = 1;
  state.Databases = 4;
  state.DatabaseName = "mail.nsf";
  state.Folder = "Inbox";
  state.FolderPos = 1;
  state.Folders = 2;
  state.Documents = 50;
  state.FolderDocuments = 100;
  state.DocumentsDone = 300;
  state.Seconds = 30;
  // 1.75 of 4 databases in 30 s: 38.6 s to go.
  EXPECT_DOUBLE_EQ(cli::RunFraction(state), 1.75 / 4);
  EXPECT_EQ(cli::ProgressLineText(state, 200),
            "Database 2 of 4 (mail.nsf), Inbox, 50 of 100 documents, 10 documents/s, 0:39 left");
  // Never as wide as the terminal, so it cannot wrap; cut between characters.
  state.Folder = "Ablage \xc3\xa4\xc3\xa4";
  const std::string cut = cli::ProgressLineText(state, 38);
  EXPECT_EQ(cut, "Database 2 of 4 (mail.nsf), Ablage \xc3\xa4\xc3\xa4");
  EXPECT_EQ(cli::ProgressLineText(state, 37), "Database 2 of 4 (mail.nsf), Ablage \xc3\xa4");

  // Before a second has passed there is no rate to tell; without the
  // databases' count (checked folders) the line starts with the folder.
  cli::ProgressState start;
  start.Folder = "Inbox";
  start.FolderDocuments = 7;
  start.Seconds = 0.2;
  EXPECT_EQ(cli::ProgressLineText(start, 80), "Inbox, 0 of 7 documents");
}

TEST(ProgressLine, DurationsReadAsClockTimes) {
  const struct {
    std::uint64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00"},     {59, "0:59"},      {61, "1:01"},
               {3599, "59:59"}, {3600, "1:00:00"}, {90061, "25:01:01"}};
  for (const auto& c : cases) EXPECT_EQ(cli::DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
