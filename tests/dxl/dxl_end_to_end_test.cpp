// The example export in examples/dxl-export: imported with `pellitrane
// import-dxl`, converted with `pellitrane convert`, and the output read back
// by independent readers (Python's mailbox and email, python3-icalendar,
// python3-vobject).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kPellitrane = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";

// Runs `argv` with standard output and error into `output`; its exit status.
int RunProgram(const std::vector<std::string>& argv, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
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

TEST(DxlEndToEnd, ExampleExportIsImportedThenConverted) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  testing_support::ScratchDir dir;
  const std::string store = dir / "mail.nsf";
  const std::string log = dir / "out.txt";
  ASSERT_EQ(RunProgram({kPellitrane, "import-dxl", "-o", store,
                        PELLITRANE_SOURCE_DIR "/examples/dxl-export"},
                       log),
            0)
      << testing_support::ReadFileBytes(log);
  // Received.dxl is in note format, as an API-based export writes it: a
  // received mail kept as MIME (RFC 822 header items and MIME part items,
  // its attachment in a file), a mail whose body is raw rich text and whose
  // created date is empty, and a phone message.
  EXPECT_EQ(testing_support::ReadFileBytes(log),
            store +
                ": 11 documents, 8 folders and views, 2 attachments from 8 DXL files\n"
                "note: a missing or empty created date was taken from the document's modified date "
                "(1 time, "
                "at " PELLITRANE_SOURCE_DIR "/examples/dxl-export/Received.dxl:63)\n");
  std::filesystem::create_directories(dir / "out");
  // The classic layout: the values below are its address texts and times.
  // It knows no phone messages: that one document is an error.
  ASSERT_EQ(RunProgram({kPellitrane, "convert", "-q", "--layout", "classic", "-o", dir / "out",
                        "--log-dir", dir.Path(), store},
                       log),
            1)
      << testing_support::ReadFileBytes(log);
  EXPECT_NE(testing_support::ReadFileBytes(log).find("Warnings: 0, errors: 1\n"), std::string::npos)
      << testing_support::ReadFileBytes(log);
  ASSERT_EQ(
      RunProgram({kPython, PELLITRANE_SOURCE_DIR "/tests/dxl/read_export.py", dir / "out/mail.nsf"},
                 log),
      0)
      << testing_support::ReadFileBytes(log);
  EXPECT_EQ(testing_support::ReadFileBytes(log),
            "Calendar | ics | Quarterly review | 2024-04-15T12:00:00 | Room 3.14\n"
            "Groups | group | Group Name:Sales team / Group Description:Everyone in sales / Group "
            "Owner: / "
            "Group Members:CN=Ann Lee/OU=Sales/O=Pellitrane;CN=Eve Poe/O=Pellitrane / Comments:\n"
            "Inbox | mail | Q1 figures \xE2\x80\x93 please review | bob.roe@pellitrane.example | "
            "q1-report.csv=49 | "
            "inline image/gif=35\n"
            "Inbox | mail | Re: Q1 figures \xE2\x80\x93 please review | eve.poe@pellitrane.example "
            "| q1-notes.csv=53 | "
            "inline image/gif=35\n"
            "Inbox | mail | Welcome to the team, Ann | bob.roe@pellitrane.example | \n"
            "My Contacts | vcf | Bob Roe  | bob.roe@pellitrane.example\n"
            "Projects/2024 | mail | Welcome to the team, Ann | bob.roe@pellitrane.example | \n"
            "Received | mail | Planning minutes | eve.poe@pellitrane.example | \n"
            "Received | mail | Preisliste f\xC3\xBCr April | \"Roe, Bob\" <bob.roe@acme.example> | "
            "prices-april.csv=33\n"
            "Sent Items | mail | Re: Welcome to the team, Ann | ann.lee@pellitrane.example | \n"
            "Tasks | mail | Order a second monitor | Ann Lee | \n");

  // The standard layout: the mail kept as MIME has its own Message-ID and
  // In-Reply-To, which answers the document's $MessageID of the first; the
  // received mail its original Message-ID, body and attachment; the phone
  // message is a mail with its items, and a warning.
  std::filesystem::create_directories(dir / "std");
  ASSERT_EQ(
      RunProgram({kPellitrane, "convert", "-q", "-o", dir / "std", "--log-dir", dir.Path(), store},
                 log),
      0)
      << testing_support::ReadFileBytes(log);
  EXPECT_NE(testing_support::ReadFileBytes(log).find("Warnings: 1, errors: 0\n"), std::string::npos)
      << testing_support::ReadFileBytes(log);
  ASSERT_EQ(RunProgram({kPython, PELLITRANE_SOURCE_DIR "/tests/dxl/read_export.py",
                        dir / "std/mail.nsf", "--ids", "--text"},
                       log),
            0)
      << testing_support::ReadFileBytes(log);
  const std::string standard = testing_support::ReadFileBytes(log);
  for (const std::string line :
       {" | q1-report.csv=49 | inline image/gif=35 | <q1-figures.4710@pellitrane.example> None | "
        "text: Hello Ann, "
        "hello Eve,\n",
        " | q1-notes.csv=53 | inline image/gif=35 | <q1-reply.4711@pellitrane.example> "
        "<q1-figures.4710@pellitrane.example> | text: Hi Ann,\n",
        "Received | mail | Preisliste f\xC3\xBCr April | \"Roe, Bob\" <bob.roe@acme.example> | "
        "prices-april.csv=33 | "
        "<price-list.0408@acme.example> None | text: Hello Ann,\n",
        "Received | mail | Planning minutes | Eve Poe <eve.poe@pellitrane.example> |  | "
        "<4C0FFEE0A1B2C3D4E5F60718293A4B02.C1257A3B00512E1F@notes.invalid> None | text: Minutes of "
        "the planning "
        "meeting\n",
        "Received | mail | Call back: Carl Fox, Fox & Sons | ",
        " | InternetHeaders.txt=121 | "
        "<4C0FFEE0A1B2C3D4E5F60718293A4B03.C1257A3B00512E1F@notes.invalid> None | "
        "text: Please call back about the desk order.\n"})
    EXPECT_NE(standard.find(line), std::string::npos) << line << "\n" << standard;
}

}  // namespace
