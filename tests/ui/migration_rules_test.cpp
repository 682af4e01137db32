// The progress window without the window: its bars, Stop, the end of the
// run and how it is told, Exit and Escape.
#include "ui/migration_rules.h"

#include <gtest/gtest.h>

#include "sys/message_target.h"
#include "tests/ui/ui_test_support.h"

namespace {

// With no arguments this builds a run that completed with no warnings, no errors and no summary.
engine::JobResult Ended(bool stopped = false, std::uint64_t warnings = 0, std::uint64_t errors = 0,
                        std::string summary = "") {
  engine::JobResult result;
  result.Stopped = stopped;
  result.Warnings = warnings;
  result.Errors = errors;
  result.Run.StopSummary = std::move(summary);
  return result;
}

class ProgressWindow : public ::testing::Test {
 protected:
  // The run log is opened first, and each closed stop question is counted.
  ProgressWindow() : log(w.app), rules(w.app, log, prompter, w.desktop) {
    log.OpenRunLog();
    rules.CloseQuestion = [this] { ++questions_closed; };
  }
  testing_support::WindowWorld w;
  testing_support::InterruptedPrompter prompter;
  int questions_closed = 0;
  engine::RunLog log;
  ui::MigrationRules rules;
  int stop_requests = 0;
  // Counts stop requests, so tests can see whether a Yes reached the run.
  std::function<void()> request_stop = [this] { ++stop_requests; };
};

TEST_F(ProgressWindow, TheRunsMessagesMoveTheirOwnBar) {
  struct Case {
    unsigned message;
    std::uintptr_t w;
    std::intptr_t l;
    ui::BarState item, folder;
  };
  // SETRANGE takes the high value from `l`, and SETPOS takes the position from `w`. Each message
  // moves only its own bar. A range of 70000 is capped at 65535 and keeps position 2.
  const Case cases[] = {
      {sys::WM_PROGRESS_ITEM_SETRANGE, 0, 25, {0, 25, 0}, {0, 100, 0}},
      {sys::WM_PROGRESS_ITEM_SETPOS, 20, 0, {0, 25, 20}, {0, 100, 0}},
      {sys::WM_PROGRESS_FOLDER_SETRANGE, 0, 3, {0, 25, 20}, {0, 3, 0}},
      {sys::WM_PROGRESS_FOLDER_SETPOS, 2, 0, {0, 25, 20}, {0, 3, 2}},
      {sys::WM_PROGRESS_FOLDER_SETRANGE, 0, 70000, {0, 25, 20}, {0, 65535, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(rules.HandleMessage(c.message, c.w, c.l));
    EXPECT_EQ(rules.ItemBar().High, c.item.High);
    EXPECT_EQ(rules.ItemBar().Pos, c.item.Pos);
    EXPECT_EQ(rules.FolderBar().High, c.folder.High);
    EXPECT_EQ(rules.FolderBar().Pos, c.folder.Pos);
  }
  // A message meant for the preview is not handled, so the call returns false.
  EXPECT_FALSE(rules.HandleMessage(sys::WM_PREVIEW_SETPOS, 5, 0));
}

TEST_F(ProgressWindow, ExitIsUsableOnlyAfterTheRunAlsoWhenStopped) {
  // While the run works, Exit is disabled, and calling it anyway asks nothing.
  EXPECT_FALSE(rules.ExitEnabled());
  rules.Exit(nullptr);
  EXPECT_TRUE(prompter.questions.empty());

  // Answers are used in order: No for the first Stop, Yes for the second.
  prompter.answers = {false, true};
  rules.Stop(request_stop);  // No
  EXPECT_EQ(w.app.ConversionActive, 1);
  EXPECT_EQ(stop_requests, 0);
  rules.Stop(request_stop);  // Yes
  EXPECT_EQ(w.app.ConversionActive, 0);
  EXPECT_EQ(stop_requests, 1);
  EXPECT_EQ(prompter.questions,
            std::vector<std::string>(2, "Are you sure to stop the running process?"));
  EXPECT_FALSE(rules.ExitEnabled());  // until the run has finished its document

  // The summary gets a period added. It is both shown to the user and kept as the last event.
  rules.RunEnded(
      Ended(true, 0, 0, "Stopped by the user: 1 of 2 databases, 3 folders not converted"));
  EXPECT_TRUE(rules.ExitEnabled());
  EXPECT_FALSE(rules.BarsAndStopVisible());
  EXPECT_EQ(
      prompter.messages,
      std::vector<std::string>{"Stopped by the user: 1 of 2 databases, 3 folders not converted."});
  EXPECT_EQ(rules.Events().back(), prompter.messages.back());
  // Once the run has ended, Stop asks nothing.
  rules.Stop(request_stop);  // nothing runs: no question
  EXPECT_EQ(prompter.questions.size(), 2u);
}

TEST_F(ProgressWindow, ARunThatEndsWhileTheStopQuestionIsOpenClosesItAndSaysSo) {
  // The run ends while the question is still open, so the late Yes requests no stop. The question
  // is closed, and one message reports the late answer together with the outcome.
  prompter.during = [this] { rules.RunEnded(Ended()); };
  prompter.answers = {true};  // a Yes that comes too late
  rules.Stop(request_stop);
  EXPECT_EQ(questions_closed, 1);
  EXPECT_EQ(stop_requests, 0);
  EXPECT_TRUE(rules.ExitEnabled());
  EXPECT_EQ(prompter.messages,
            std::vector<std::string>{"The run had already ended before the answer: nothing was "
                                     "stopped.\n\nConversion from NSF to MBOX file Completed."});
  EXPECT_TRUE(w.desktop.quits.empty());
}

TEST_F(ProgressWindow, TheOutcomeIsToldFromTheRunsTotals) {
  struct Case {
    engine::JobResult result;
    bool report;
    std::string text, event;
    sys::PromptIcon icon;
    bool offer;
  };
  const std::string stopped = "Stopped by the user: 2 of 5 databases, 0 folders not converted";
  // Warnings alone still count as Completed, with a line of totals. Errors give the Error icon and
  // an event, and offer the report only when asked to. A stopped run uses its summary, or generic
  // text when it has none.
  const Case cases[] = {
      {Ended(), true, "Conversion from NSF to MBOX file Completed.", "",
       sys::PromptIcon::Information, false},
      {Ended(false, 4), true,
       "Conversion from NSF to MBOX file Completed.\nErrors: 0, warnings: 4.", "",
       sys::PromptIcon::Information, false},
      {Ended(false, 1, 11), true,
       "Conversion from NSF to MBOX file ended with errors.\nErrors: 11, warnings: 1.\n\n"
       "Do you want to open the problems report?",
       "Conversion from NSF to MBOX file ended with errors.", sys::PromptIcon::Error, true},
      {Ended(false, 0, 2), false,
       "Conversion from NSF to MBOX file ended with errors.\nErrors: 2, warnings: 0.",
       "Conversion from NSF to MBOX file ended with errors.", sys::PromptIcon::Error, false},
      {Ended(true, 0, 0, stopped), true, stopped + ".", stopped + ".", sys::PromptIcon::Warning,
       false},
      {Ended(true), true, "Stopped by the user: the checked folders were not all converted.",
       "Stopped by the user: the checked folders were not all converted.", sys::PromptIcon::Warning,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ui::RunOutcome outcome = ui::DescribeRunEnd(c.result, c.report);
    EXPECT_EQ(outcome.Text, c.text);
    EXPECT_EQ(outcome.Event, c.event);
    EXPECT_EQ(outcome.Icon, c.icon);
    EXPECT_EQ(outcome.OfferProblemsReport, c.offer);
  }
}

TEST_F(ProgressWindow, ErrorsOfferToOpenTheProblemsReport) {
  // The problems report must have a path, or there would be nothing to open.
  ASSERT_FALSE(w.app.Problems.Path().empty());
  prompter.answers = {true};
  rules.RunEnded(Ended(false, 0, 3));
  ASSERT_EQ(prompter.questions.size(), 1u);
  EXPECT_NE(prompter.questions[0].find("Errors: 3"), std::string::npos);
  EXPECT_EQ(w.desktop.opened, std::vector<std::string>{"file://" + w.app.Problems.Path()});
}

TEST(RunPrompter, LeavesOutOnlyTheRunsOwnClosingMessage) {
  testing_support::ScriptedPrompter shown;
  ui::RunPrompter run(shown);
  // Only this closing message is held back. The error message and the question pass through to the
  // prompter.
  run.ShowMessage("Conversion from NSF to MBOX file Completed.", "", sys::PromptIcon::Information);
  run.ShowMessage("Disk full", "", sys::PromptIcon::Error);
  shown.answers = {false};
  EXPECT_FALSE(run.AskYesNo("Go on?", ""));
  EXPECT_EQ(shown.messages, std::vector<std::string>{"Disk full"});
  EXPECT_EQ(shown.questions, std::vector<std::string>{"Go on?"});
}

TEST_F(ProgressWindow, ExitAsksThenEndsTheSessionAndTheApplication) {
  rules.RunEnded(Ended());
  prompter.messages.clear();
  int sessions_ended = 0;
  // Exit asks first. No leaves the session and the application running.
  prompter.answers = {false, true};
  rules.Exit([&] { ++sessions_ended; });
  EXPECT_EQ(sessions_ended, 0);
  EXPECT_TRUE(w.desktop.quits.empty());
  rules.Exit([&] { ++sessions_ended; });
  EXPECT_EQ(sessions_ended, 1);
  // A Yes shows the log path, ends the session once and quits with code 0.
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Log file path: " + w.app.LogFilePath});
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  const std::string text = w.LogText();
  // 28 is the length of the closing line, so it must be the last text in the log.
  EXPECT_EQ(text.substr(text.size() - 28), "Application has been closed.");
}

TEST_F(ProgressWindow, EscapeWhileTheRunWorksAsksThenEndsTheApplicationWhenItHasEnded) {
  // The first Escape gets No and the second gets Yes, which stops the run without quitting yet.
  prompter.answers = {false, true};
  rules.Escape(request_stop);  // No: the run goes on
  EXPECT_EQ(stop_requests, 0);
  EXPECT_EQ(w.app.ConversionActive, 1);
  rules.Escape(request_stop);
  EXPECT_EQ(stop_requests, 1);
  EXPECT_EQ(w.app.ConversionActive, 0);
  EXPECT_TRUE(w.desktop.quits.empty());
  EXPECT_EQ(prompter.questions,
            std::vector<std::string>(2, "Are you sure to stop the running process?"));
  // While stopping, Escape does not ask a second time.
  rules.Escape(request_stop);  // stopping already: no second question
  EXPECT_EQ(prompter.questions.size(), 2u);
  // The end of a run stopped by Escape quits with code 0 without showing the outcome.
  rules.RunEnded(Ended(true));
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  EXPECT_TRUE(prompter.messages.empty());  // the program ends without a box
  // After the run, Escape quits at once without asking.
  rules.Escape(request_stop);              // after the run: at once
  EXPECT_EQ(w.desktop.quits.size(), 2u);
}

}  // namespace
