/*
 * Tests sys::FolderLock, which guards a folder through a lock file named kFileName inside it. A
 * second lock on a held folder reports Busy along with the holder's process id, while a lock file
 * that is not a regular file, a folder that cannot be written and a folder that is missing all
 * report Unusable with a reason text. The file stays after release, now empty, and keeps the same
 * inode while another run is refused. Three forked processes, released together through pipes,
 * show that exactly one of them acquires the folder.
 */
#include "sys/folder_lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(FolderLock, ASecondHolderIsToldWhoHoldsIt) {
  testing_support::ScratchDir dir;
  const std::string folder = dir.Path();
  {
    sys::FolderLock first(folder);
    ASSERT_TRUE(first.Acquired());
    sys::FolderLock second(folder);
    EXPECT_EQ(second.GetState(), sys::FolderLock::State::Busy);
    EXPECT_EQ(second.Holder(), static_cast<long>(::getpid()));
  }
  // Released, its file stays, without the holder: the next run locks the
  // same file.
  EXPECT_TRUE(fs::is_regular_file(folder + sys::FolderLock::kFileName));
  // Size zero shows the holder's id is erased on release while the file itself remains for the
  // next run to lock.
  EXPECT_EQ(fs::file_size(folder + sys::FolderLock::kFileName), 0u);
  EXPECT_TRUE(sys::FolderLock(folder).Acquired());
}

TEST(FolderLock, TheFileIsNeverRemovedWhileHeldSoAThirdRunFindsItBusy) {
  testing_support::ScratchDir dir;
  const std::string folder = dir.Path();
  const std::string path = folder + sys::FolderLock::kFileName;
  sys::FolderLock first(folder);
  ASSERT_TRUE(first.Acquired());
  // The inode is recorded so the check after the refused second lock can prove the same file is
  // still in place.
  struct stat held {};
  ASSERT_EQ(::stat(path.c_str(), &held), 0);
  {
    sys::FolderLock second(folder);
    EXPECT_FALSE(second.Acquired());
  }
  // The second run's end leaves the file, so a third cannot lock a new one.
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, held.st_ino);
  EXPECT_EQ(sys::FolderLock(folder).GetState(), sys::FolderLock::State::Busy);
}

// A lock file that is not a regular file of ours is no lock: the folder is
// refused with the reason, and nothing it points to is touched.
struct UnusableCase {
  const char* Name;
  void (*Plant)(const std::string& lock_path, const std::string& dir);
  const char* Reason;
};

const UnusableCase kUnusable[] = {
    {"Directory", [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
     "is a directory"},
    {"DanglingLink",
     [](const std::string& lock, const std::string& dir) {
       // The link points at a file that does not exist; the test later checks that following it
       // never created "nowhere".
       fs::create_symlink(dir + "nowhere", lock);
     },
     "is a symbolic link"},
    {"LinkToAFile",
     [](const std::string& lock, const std::string& dir) {
       testing_support::WriteFileBytes(dir + "precious.txt", "keep me");
       fs::create_symlink(dir + "precious.txt", lock);
     },
     "is a symbolic link"},
    {"Pipe", [](const std::string& lock, const std::string&) { ::mkfifo(lock.c_str(), 0600); },
     "is a pipe"},
};

class UnusableLock : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableLock, RefusesTheFolderWithItsReason) {
  testing_support::ScratchDir dir;
  fs::create_directory(dir / "out");
  // The folder is passed with its trailing slash, so the lock path is the folder and the file name
  // simply joined.
  const std::string lock_path = dir / ("out/" + std::string(sys::FolderLock::kFileName));
  GetParam().Plant(lock_path, dir.Path());
  sys::FolderLock lock(dir / "out/");
  EXPECT_EQ(lock.GetState(), sys::FolderLock::State::Unusable);
  EXPECT_EQ(lock.Error(), GetParam().Reason);
  EXPECT_EQ(lock.Path(), lock_path);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // Only the LinkToAFile case creates precious.txt, and its content must come through unchanged.
  if (fs::exists(dir / "precious.txt")) {
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "precious.txt"), "keep me");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableLock, ::testing::ValuesIn(kUnusable),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FolderLock, AFolderWithoutWritePermissionIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  testing_support::ScratchDir dir;
  fs::create_directory(dir / "out");
  fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
  sys::FolderLock lock(dir / "out/");
  EXPECT_EQ(lock.GetState(), sys::FolderLock::State::Unusable);
  EXPECT_EQ(lock.Error(), "Permission denied");
  // Write permission is restored so the scratch folder and its contents can be removed afterwards.
  fs::permissions(dir / "out", fs::perms::owner_all);
}

TEST(FolderLock, AMissingFolderIsRefused) {
  testing_support::ScratchDir dir;
  sys::FolderLock lock(dir / "missing/");
  EXPECT_EQ(lock.GetState(), sys::FolderLock::State::Unusable);
  EXPECT_EQ(lock.Error(), "No such file or directory");
}

// Three processes race for one folder: exactly one holds it, and the
// others are told it is busy while it does.
TEST(FolderLock, ThreeProcessesNeverHoldOneFolderAtOnce) {
  testing_support::ScratchDir dir;
  const std::string folder = dir.Path();
  // start lets all three children try at once, verdict carries one byte from each child, and
  // release keeps every child alive, holding whatever it got, until all three have answered.
  int start[2], verdict[2], release[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(verdict), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char byte = 0;
      // Exit code 3 marks a pipe failure inside a child and fails the exit-status check below.
      if (::read(start[0], &byte, 1) != 1) ::_exit(3);
      sys::FolderLock lock(folder);
      const char said = lock.Acquired()                                   ? 'A'
                        : lock.GetState() == sys::FolderLock::State::Busy ? 'B'
                                                                          : 'U';
      // Every verdict is given before any lock is let go.
      if (::write(verdict[1], &said, 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(3);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  // One byte per child; each child blocks on its read until its byte arrives.
  ASSERT_EQ(::write(start[1], "sss", 3), 3);
  std::string verdicts;
  for (int i = 0; i < 3; ++i) {
    char byte = 0;
    ASSERT_EQ(::read(verdict[0], &byte, 1), 1);
    verdicts += byte;
  }
  ASSERT_EQ(::write(release[1], "rrr", 3), 3);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Sorting removes arrival order: one 'A' and two 'B', with no 'U', is the only passing result.
  std::sort(verdicts.begin(), verdicts.end());
  EXPECT_EQ(verdicts, "ABB");
}

}  // namespace
