// `pellitrane import-dxl` run as a user runs it: its exit statuses, and a
// stopped or killed import that leaves the old store as it was and no
// temporary store for long.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

const std::string kProgram = std::string(PELLITRANE_BIN_DIR) + "/pellitrane";

// Runs the program with `arguments`; its exit status (-1 when a signal
// ended it) and its standard error.
struct Outcome {
  int status = -1;
  std::string errors;
};

Outcome RunImport(const std::vector<std::string>& arguments, const std::string& errors_path) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str()), const_cast<char*>("import-dxl")};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    if (!freopen(errors_path.c_str(), "w", stderr)) _exit(126);
    execv(kProgram.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(errors_path)};
}

std::string Export(int documents) {
  std::string text = "<?xml version='1.0'?>\n<database title='Mail'>\n";
  char unid[33];
  for (int i = 0; i < documents; ++i) {
    std::snprintf(unid, sizeof unid, "%032X", i + 1);
    text += std::string("<document form='Memo'><noteinfo unid='") + unid +
            "'/><item name='Subject'><text>Mail " + std::to_string(i) +
            "</text></item><item name='Body'><text>" + std::string(100, 'x') +
            "</text></item></document>\n";
  }
  return text + "</database>\n";
}

class ImportDxlCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir / "Inbox.dxl", Export(2));
    fs::create_directory(dir / "export");
    WriteFileBytes(dir / "export/Inbox.dxl", Export(2));
  }

  // The temporary stores of `store`'s name in its folder.
  std::vector<std::string> Temporaries(const std::string& name) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().filename().string().starts_with("." + name + ".tmp-"))
        found.push_back(entry.path());
    return found;
  }

  ScratchDir dir;
};

TEST_F(ImportDxlCommand, ExitStatuses) {
  fs::create_directory(dir / "looping");
  WriteFileBytes(dir / "looping/Inbox.dxl", Export(1));
  fs::create_symlink(dir / "looping/Sent.dxl", dir / "looping/Sent.dxl");
  WriteFileBytes(dir / "bad.dxl", "<database><document></database>\n");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string message;  // in standard error
  } cases[] = {
      {"a clean import", {"-o", dir / "a.nsf", dir / "Inbox.dxl"}, 0, ""},
      {"XML that is not well-formed",
       {"-o", dir / "a.nsf", dir / "bad.dxl"},
       2,
       dir / "bad.dxl:1: <document>: not well-formed XML"},
      {"a symbolic link loop in an input folder",
       {"-o", dir / "a.nsf", dir / "looping"},
       2,
       dir / "looping/Sent.dxl: cannot read: Too many levels of symbolic links"},
      {"an output that is the input",
       {"-o", dir / "Inbox.dxl", dir / "Inbox.dxl"},
       2,
       dir / "Inbox.dxl: the output is the input"},
      {"an output that is a file of an input folder",
       {"-o", dir / "export/Inbox.dxl", dir / "export"},
       2,
       dir / "export/Inbox.dxl: the output is the input"},
      {"a store that cannot be written",
       {"-o", dir / "missing/a.nsf", dir / "Inbox.dxl"},
       2,
       "cannot write " + dir / "missing/a.nsf"},
  };
  for (const auto& c : cases) {
    Outcome run = RunImport(c.arguments, dir / "errors.txt");
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
  }
  EXPECT_EQ(ReadFileBytes(dir / "Inbox.dxl"), Export(2));
  EXPECT_EQ(ReadFileBytes(dir / "export/Inbox.dxl"), Export(2));
}

TEST_F(ImportDxlCommand, AStopSignalRemovesTheTemporaryStoreAndAKillIsCleanedUpLater) {
  // Large enough that the import is still reading when the signal comes.
  WriteFileBytes(dir / "large.dxl", Export(60000));
  const std::string store = dir / "store.nsf";
  const struct {
    int signal;
    int status;  // -1: killed
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGKILL, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    WriteFileBytes(store, "the old store");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      if (!freopen("/dev/null", "w", stderr)) _exit(126);
      execl(kProgram.c_str(), kProgram.c_str(), "import-dxl", "-o", store.c_str(),
            (dir / "large.dxl").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Signal once the store is being written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Temporaries("store.nsf").empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, c.signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    EXPECT_EQ(ReadFileBytes(store), "the old store");
    if (c.status >= 0) {
      EXPECT_TRUE(Temporaries("store.nsf").empty());
    }
  }
  // The killed import's file, once it is old enough not to be one still
  // being set up, is removed by the next import of that store.
  std::vector<std::string> left = Temporaries("store.nsf");
  ASSERT_EQ(left.size(), 1u);
  const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, left[0].c_str(), old, 0), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen((dir / "out.txt").c_str(), "w", stdout)) _exit(126);
    execl(kProgram.c_str(), kProgram.c_str(), "import-dxl", "-o", store.c_str(),
          (dir / "Inbox.dxl").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Temporaries("store.nsf").empty());
  EXPECT_NE(ReadFileBytes(dir / "out.txt").find("note: removed " + left[0]), std::string::npos)
      << ReadFileBytes(dir / "out.txt");
}

}  // namespace
