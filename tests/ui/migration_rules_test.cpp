// The progress window without the window: its bars, Stop, the end of the
// run, Exit and Escape.
#include "ui/migration_rules.h"

#include <gtest/gtest.h>

#include "sys/message_target.h"
#include "tests/ui/ui_test_support.h"

namespace {

class ProgressWindow : public ::testing::Test {
 protected:
  ProgressWindow() : log(w.app), rules(w.app, log, w.prompter, w.desktop) {
    log.OpenRunLog();
    w.app.TaskRunning = 1;
  }
  testing_support::WindowWorld w;
  engine::RunLog log;
  ui::MigrationRules rules;
  int stop_requests = 0;
  std::function<void()> request_stop = [this] { ++stop_requests; };
};

TEST_F(ProgressWindow, TheRunsMessagesMoveTheirOwnBar) {
  struct Case {
    unsigned message;
    std::uintptr_t w;
    std::intptr_t l;
    ui::BarState item, folder;
  };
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
  EXPECT_FALSE(rules.HandleMessage(sys::WM_PREVIEW_SETPOS, 5, 0));
}

TEST_F(ProgressWindow, ExitIsUsableOnlyAfterTheRunAlsoWhenStopped) {
  EXPECT_FALSE(rules.ExitEnabled());
  rules.Exit(nullptr);
  EXPECT_TRUE(w.prompter.questions.empty());

  w.prompter.answers = {false, true};
  rules.Stop(request_stop);  // No
  EXPECT_EQ(w.app.TaskRunning, 1);
  EXPECT_EQ(stop_requests, 0);
  rules.Stop(request_stop);  // Yes
  EXPECT_EQ(w.app.TaskRunning, 0);
  EXPECT_EQ(w.app.ConversionActive, 0);
  EXPECT_EQ(stop_requests, 1);
  EXPECT_EQ(w.prompter.questions,
            std::vector<std::string>(2, "Are you sure to stop the running process?"));
  EXPECT_FALSE(rules.ExitEnabled());  // until the run has finished its document

  rules.RunEnded();
  EXPECT_TRUE(rules.ExitEnabled());
  EXPECT_FALSE(rules.BarsAndStopVisible());
  rules.Stop(request_stop);  // nothing runs: no question
  EXPECT_EQ(w.prompter.questions.size(), 2u);
}

TEST_F(ProgressWindow, ExitAsksThenEndsTheSessionAndTheApplication) {
  rules.RunEnded();
  int sessions_ended = 0;
  w.prompter.answers = {false, true};
  rules.Exit([&] { ++sessions_ended; });
  EXPECT_EQ(sessions_ended, 0);
  EXPECT_TRUE(w.desktop.quits.empty());
  rules.Exit([&] { ++sessions_ended; });
  EXPECT_EQ(sessions_ended, 1);
  EXPECT_EQ(w.prompter.messages, std::vector<std::string>{"Log file path: " + w.app.LogFilePath});
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  const std::string text = w.LogText();
  EXPECT_EQ(text.substr(text.size() - 28), "Application has been closed.");
}

TEST_F(ProgressWindow, EscapeWhileTheRunWorksEndsTheApplicationWhenItHasEnded) {
  rules.Escape(request_stop);
  EXPECT_EQ(stop_requests, 1);
  EXPECT_EQ(w.app.TaskRunning, 0);
  EXPECT_EQ(w.app.ConversionActive, 0);
  EXPECT_TRUE(w.desktop.quits.empty());
  EXPECT_TRUE(w.prompter.questions.empty());
  rules.RunEnded();
  EXPECT_EQ(w.desktop.quits, std::vector<int>{0});
  rules.Escape(request_stop);  // after the run: at once
  EXPECT_EQ(w.desktop.quits.size(), 2u);
}

}  // namespace
