// Converts a small database into an MBOX file through the mail and task
// writers and has an independent reader, Python's mailbox and email
// packages, check the decoded fields, bodies and attachment bytes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mail/mail_reader.h"
#include "mail/message_writer.h"
#include "mail/task_reader.h"
#include "tests/mail/mail_fixture.h"

extern char** environ;

namespace {

using mail_testing::MailTest;
using mail_testing::NoteIdOf;

const std::string kPython = "/usr/bin/python3";
const std::string kTests = PELLITRANE_SOURCE_DIR "/tests/mail/";

// Runs `argv` with its output into `output_path`; returns its exit status,
// or -1 when it could not run.
int RunProgram(const std::vector<std::string>& argv, const std::string& output_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class IndependentReader : public MailTest {};

TEST_F(IndependentReader, PythonReadsBackEveryMessage) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  const std::string description = kTests + "fixtures/roundtrip.json";
  Open(testing_support::ReadFileBytes(description));
  settings_.SaveDocLink = 1;

  const std::string mbox_path = dir_ / "MboxFile.mbx";
  mail::MboxFile mbox;
  ASSERT_TRUE(mbox.Open(mbox_path));
  const int documents = 5;
  for (int i = 0; i < documents; ++i) {
    LNDocument document;
    ASSERT_EQ(db_.GetDocument(NoteIdOf(i), &document), LNNOERROR);
    ASSERT_EQ(document.Open(), LNNOERROR);
    LNItem form;
    document.GetItem("Form", &form);
    if (LNText(form).GetText().str() == "Task") {
      mail::TaskRecord record = mail::ReadTask(db_, NoteIdOf(i), settings_);
      EXPECT_TRUE(mail::WriteMessage(record, settings_, log_, mail::kTaskNotWrittenLine,
                                     mail::MboxSink(&mbox, settings_.AnsiCodePage)))
          << i;
    } else {
      mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(i), settings_);
      EXPECT_TRUE(mail::WriteMessage(record, settings_, log_, mail::kMailNotWrittenLine,
                                     mail::MboxSink(&mbox, settings_.AnsiCodePage)))
          << i;
    }
  }
  ASSERT_TRUE(mbox.Close());
  EXPECT_EQ(log_.Errors, 0) << log_.Text;

  const std::string output = dir_ / "python.txt";
  int status = RunProgram({kPython, kTests + "check_mbox.py", mbox_path, description,
                           kTests + "fixtures/roundtrip.expected.json"},
                          output);
  EXPECT_EQ(status, 0) << testing_support::ReadFileBytes(output);
}

// The standard layout read back field by field: every person with an
// address (placeholders for those without), replies threaded by their
// parents in the store, and body lines that begin with "From " after any
// number of ">" shown as they were.
TEST_F(IndependentReader, PythonReadsNamesThreadsAndFromLinesOfTheStandardLayout) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  Open(testing_support::ReadFileBytes(kTests + "fixtures/threads.json"));
  settings_.OutputLayout = app::OutputLayout::Standard;

  const std::string mbox_path = dir_ / "MboxFile.mbx";
  mail::MboxFile mbox;
  ASSERT_TRUE(mbox.Open(mbox_path));
  for (int i = 0; i < 6; ++i) {
    const mail::MailRecord record = mail::ReadMail(db_, NoteIdOf(i), settings_);
    EXPECT_TRUE(mail::WriteMessage(record, settings_, log_, mail::kMailNotWrittenLine,
                                   mail::MboxSink(&mbox, record, settings_)))
        << i;
  }
  ASSERT_TRUE(mbox.Close());
  EXPECT_EQ(log_.Errors, 0) << log_.Text;

  const std::string output = dir_ / "python.txt";
  const int status = RunProgram({kPython, kTests + "check_standard_mbox.py", mbox_path,
                                 kTests + "fixtures/threads.expected.json"},
                                output);
  EXPECT_EQ(status, 0) << testing_support::ReadFileBytes(output);
}

}  // namespace
