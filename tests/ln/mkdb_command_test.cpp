// The `pellitrane mkdb` command: exit statuses and messages.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// What one run of the command gives back: the exit status, and everything the command wrote to
// standard output and standard error.
struct Result {
  int status = -1;
  std::string output;
};

// Runs the command with its standard error joined to its output. The
// arguments are test-made paths inside the scratch folder.
Result RunMkdb(const std::string& arguments) {
  // The environment variable overrides the build-time directory, so the tests can run against a
  // pellitrane binary kept elsewhere.
  const char* bin = std::getenv("PELLITRANE_BIN_DIR");
  // The program path is put in single quotes in the shell command, but the arguments are pasted in
  // as they are, so callers quote their own paths with Quoted.
  std::string program = std::string(bin ? bin : PELLITRANE_BIN_DIR) + "/pellitrane";
  Result result;
  // A command that waits for ever ends after 60 seconds (status 124).
  std::FILE* pipe =
      ::popen(("timeout 60 '" + program + "' mkdb " + arguments + " 2>&1").c_str(), "r");
  // If the shell cannot be started, the status stays -1 and the output stays empty.
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int raw = ::pclose(pipe);
  // A command killed by a signal reports -1, which no real exit status can equal; a timeout still
  // exits normally, with status 124.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

class MkdbCommand : public ::testing::Test {
 protected:
  // This finds the binary the same way RunMkdb does; calling GTEST_SKIP in SetUp skips the test
  // body when the binary is not built.
  void SetUp() override {
    const char* bin = std::getenv("PELLITRANE_BIN_DIR");
    std::string program = std::string(bin ? bin : PELLITRANE_BIN_DIR) + "/pellitrane";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "pellitrane is not built";
  }
  // This gives the single-quoted shell form of a file inside this test's scratch folder.
  std::string Quoted(const std::string& name) { return "'" + (dir_ / name) + "'"; }
  testing_support::ScratchDir dir_;
};

TEST_F(MkdbCommand, BuildsAStore) {
  testing_support::WriteFileBytes(dir_ / "d.json", R"j({"documents": [{"form": "Memo"}]})j");
  Result r = RunMkdb(Quoted("d.json") + " " + Quoted("s.nsf"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1 documents"), std::string::npos) << r.output;
  // The first 15 bytes of the new store must be the SQLite file header.
  EXPECT_EQ(testing_support::ReadFileBytes(dir_ / "s.nsf").substr(0, 15), "SQLite format 3");
}

TEST_F(MkdbCommand, RefusesABadDescriptionWithStatusTwo) {
  testing_support::WriteFileBytes(dir_ / "d.json", R"j({"documents": [{"form": 7}]})j");
  Result r = RunMkdb(Quoted("d.json") + " " + Quoted("s.nsf"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("documents[0].form: not a text"), std::string::npos) << r.output;
  // A refused description leaves no store file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "s.nsf"));

  // An unreadable description file is also treated as a bad description, with status 2, not as a
  // write failure.
  r = RunMkdb(Quoted("missing.json") + " " + Quoted("s.nsf"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("cannot read the file"), std::string::npos) << r.output;
}

TEST_F(MkdbCommand, RefusesWhatIsNotARegularFile) {
  // Read whole, /dev/zero never ends; a pipe without a writer blocks.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
  ::mkdir((dir_ / "folder.json").c_str(), 0700);
  const struct {
    std::string description;
    const char* message;
  } cases[] = {
      {"/dev/zero", "description: the path names a device or pipe, not a description file"},
      {Quoted("pipe.json"), "description: the path names a device or pipe, not a description file"},
      {Quoted("folder.json"), "description: the path names a folder, not a description file"},
  };
  for (const auto& c : cases) {
    Result r = RunMkdb(c.description + " " + Quoted("s.nsf"));
    EXPECT_EQ(r.status, 2) << c.description << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // This holds for each case, so none of the refusals creates the store.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "s.nsf"));
  }
}

// Status 1 means the description was accepted (here "{}") but the store could not be written,
// which keeps it apart from status 2.
TEST_F(MkdbCommand, AStoreThatCannotBeWrittenIsStatusOne) {
  testing_support::WriteFileBytes(dir_ / "d.json", "{}");
  Result r = RunMkdb(Quoted("d.json") + " " + Quoted("no/such/folder/s.nsf"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
}

// Help exits with status 0 and names the description documentation.
TEST_F(MkdbCommand, HelpPointsToTheDocs) {
  Result r = RunMkdb("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("docs/database-descriptions.md"), std::string::npos) << r.output;
}

}  // namespace
