// Randomised databases with faults go through `pellitrane mkdb` and
// `pellitrane convert`; the nothing-lost checker must then find every
// document in the output or on a warning or error line, and the log's counts
// adding up. The checker itself must notice a lost message, a lost file and
// a wrong count.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/store/description_generator.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

const std::string kPython = "/usr/bin/python3";
const std::string kChecker = PELLITRANE_SOURCE_DIR "/bench/e2e/check_nothing_lost.py";
const std::string kProgram = PELLITRANE_BIN_DIR "/pellitrane";

struct Result {
  int status = -1;
  std::string output;
};

// Runs `argv` with standard output and error into one file; the exit status
// is -1 when it could not run or did not exit.
Result Run(const std::vector<std::string>& argv, const std::string& output_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  Result result;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.output = ReadFileBytes(output_path);
  return result;
}

// One randomised database converted into a scratch folder.
class ConvertedDatabase {
 public:
  ConvertedDatabase(const bench_store::MixOptions& options, bool eml) : eml_(eml) {
    WriteFileBytes(Description(), bench_store::GenerateDescription(options));
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "logs");
  }

  std::string Description() const { return dir_ / "description.json"; }
  std::string DatabaseOutput() const { return dir_ / "out/store.nsf"; }

  // mkdb then convert; the exit status of convert (0 or 1 are both a run).
  Result BuildAndConvert() {
    Result made = Run({kProgram, "mkdb", Description(), dir_ / "store.nsf"}, dir_ / "mkdb.txt");
    if (made.status != 0) return made;
    std::vector<std::string> argv = {kProgram,      "convert", "-q",        "--log-dir",
                                     dir_ / "logs", "-o",      dir_ / "out"};
    if (eml_) argv.push_back("--eml");
    argv.push_back(dir_ / "store.nsf");
    return Run(argv, dir_ / "convert.txt");
  }

  std::string LogPath() const {
    for (const auto& entry : fs::directory_iterator(dir_ / "logs"))
      if (entry.path().extension() == ".txt") return entry.path().string();
    return "";
  }

  Result Check() {
    std::vector<std::string> argv = {kPython, kChecker, Description(), DatabaseOutput(), LogPath()};
    if (eml_) argv.push_back("--eml");
    return Run(argv, dir_ / "check.txt");
  }

 private:
  ScratchDir dir_;
  bool eml_;
};

bench_store::MixOptions SmallFaultyDatabase(std::uint64_t seed) {
  bench_store::MixOptions options;
  options.documents = 90;
  options.seed = seed;
  options.faults = true;
  options.folders = 4;
  options.large_mail_percent = 2;
  options.large_attachment_percent = 2;
  options.large_attachment_min = 100'000;
  options.large_attachment_max = 300'000;
  return options;
}

class NothingLost : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    if (!fs::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  }
};

TEST_P(NothingLost, EveryDocumentIsWrittenOrLogged) {
  const std::uint64_t seed = GetParam();
  ConvertedDatabase run(SmallFaultyDatabase(seed), /*eml=*/seed % 2 == 0);
  const Result converted = run.BuildAndConvert();
  ASSERT_TRUE(converted.status == 0 || converted.status == 1) << converted.output;
  const Result checked = run.Check();
  EXPECT_EQ(checked.status, 0) << "seed " << seed << ":\n" << checked.output;
}

INSTANTIATE_TEST_SUITE_P(RandomisedWithFaults, NothingLost, ::testing::Values(1, 2, 3, 4, 5, 6));

// The checker is only worth something if it sees a loss: a message taken out
// of an MBOX file, a file removed, a count in the log changed.
TEST_F(NothingLost, CheckerSeesEachKindOfLoss) {
  bench_store::MixOptions options = SmallFaultyDatabase(11);
  options.faults = false;
  enum class Damage { kMboxMessage, kContactFile, kFoundCount };
  for (Damage damage : {Damage::kMboxMessage, Damage::kContactFile, Damage::kFoundCount}) {
    ConvertedDatabase run(options, false);
    ASSERT_EQ(run.BuildAndConvert().status, 0);
    ASSERT_EQ(run.Check().status, 0) << run.Check().output;
    const std::string inbox = run.DatabaseOutput() + "/Inbox/MboxFile.mbx";
    switch (damage) {
      case Damage::kMboxMessage: {
        // Cut the file before its last separator line.
        std::string bytes = ReadFileBytes(inbox);
        const size_t last = bytes.rfind("\nFrom ");
        ASSERT_NE(last, std::string::npos);
        WriteFileBytes(inbox, bytes.substr(0, last + 1));
        break;
      }
      case Damage::kContactFile: {
        // A contact's card: a group's card stands beside its .txt file.
        bool removed = false;
        for (const auto& entry : fs::recursive_directory_iterator(run.DatabaseOutput())) {
          fs::path text = entry.path();
          text.replace_extension(".txt");
          if (!removed && entry.path().extension() == ".vcf" && !fs::exists(text))
            removed = fs::remove(entry.path());
        }
        ASSERT_TRUE(removed);
        break;
      }
      case Damage::kFoundCount: {
        // "N\t:items found" of the first folder, in UTF-16LE, one higher.
        std::string log = ReadFileBytes(run.LogPath());
        const std::string tab_found = std::string("\t\0:\0i\0t\0e\0m\0s\0 \0f\0o\0u\0n\0d\0", 24);
        const size_t at = log.find(tab_found);
        ASSERT_NE(at, std::string::npos);
        ASSERT_GE(at, 2u);
        char& digit = log[at - 2];
        digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
        WriteFileBytes(run.LogPath(), log);
        break;
      }
    }
    const Result checked = run.Check();
    EXPECT_EQ(checked.status, 1) << static_cast<int>(damage) << ":\n" << checked.output;
    EXPECT_NE(checked.output.find("LOST:"), std::string::npos) << checked.output;
  }
}

TEST_F(NothingLost, CheckerSeesADocumentMissingFromTheProblemsReport) {
  ConvertedDatabase run(SmallFaultyDatabase(3), false);
  ASSERT_EQ(run.BuildAndConvert().status, 1);
  ASSERT_EQ(run.Check().status, 0) << run.Check().output;
  // Drop the report's last row: its document is then accounted for only by
  // the log, which is not enough.
  const std::string report = run.LogPath().substr(0, run.LogPath().size() - 4) + "_problems.csv";
  std::string rows = ReadFileBytes(report);
  ASSERT_GT(std::count(rows.begin(), rows.end(), '\n'), 1);
  rows.erase(rows.rfind('\n', rows.size() - 2) + 1);
  WriteFileBytes(report, rows);
  const Result checked = run.Check();
  EXPECT_EQ(checked.status, 1) << checked.output;
  EXPECT_NE(checked.output.find("problems report"), std::string::npos) << checked.output;
}

TEST(MixGenerator, SameSeedSameDescription) {
  bench_store::MixOptions options = SmallFaultyDatabase(5);
  const std::string first = bench_store::GenerateDescription(options);
  EXPECT_EQ(first, bench_store::GenerateDescription(options));
  options.seed = 6;
  EXPECT_NE(first, bench_store::GenerateDescription(options));
}

}  // namespace
