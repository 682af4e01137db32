// Write-behind: files written through it keep every byte (one file may be
// cut back), and what was handed to the disk does not stay in the page cache.
#include "sys/write_behind.h"

#include <dirent.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sys/whole_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr long long kWindow = 256 << 10;

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Appends `bytes` to `fd` in pieces of uneven size, telling `behind`.
void AppendInPieces(int fd, const std::string& bytes, long long& end, sys::WriteBehind& behind) {
  std::mt19937 random(7);
  for (size_t at = 0; at < bytes.size();) {
    const size_t piece = std::min<size_t>(bytes.size() - at, 1 + random() % 70000);
    ASSERT_EQ(::write(fd, bytes.data() + at, piece), static_cast<ssize_t>(piece));
    at += piece;
    end += static_cast<long long>(piece);
    behind.Grown(end);
  }
}

// How many of the file's first `size` bytes' pages are in the page cache.
size_t ResidentPages(int fd, size_t size) {
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return SIZE_MAX;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  size_t count = SIZE_MAX;
  if (::mincore(map, size, resident.data()) == 0) {
    count = 0;
    for (unsigned char r : resident) count += r & 1;
  }
  ::munmap(map, size);
  return count;
}

bool InMemory(const std::string& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 &&
         (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

TEST(WriteBehind, KeepsEveryByteAcrossWindowsAndCuts) {
  testing_support::ScratchDir dir;
  const std::string path = dir / "out.mbox";
  std::string bytes(3 * kWindow + 12345, '\0');
  std::mt19937 random(1);
  for (char& c : bytes) c = static_cast<char>('a' + random() % 26);

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  sys::WriteBehind behind(kWindow);
  behind.Follow(fd, 0);
  long long end = 0;
  AppendInPieces(fd, bytes.substr(0, 2 * kWindow + 100), end, behind);
  // An entry that failed halfway is cut back to before it, inside the
  // stretch already handed to the disk.
  const long long cut = kWindow + 10;
  ASSERT_EQ(::ftruncate(fd, cut), 0);
  ASSERT_EQ(::lseek(fd, cut, SEEK_SET), cut);
  behind.CutTo(cut);
  end = cut;
  AppendInPieces(fd, bytes.substr(cut), end, behind);
  EXPECT_TRUE(behind.Stop());
  ASSERT_EQ(::close(fd), 0);

  EXPECT_EQ(ReadBack(path), bytes);
}

TEST(WriteBehind, DropsWhatReachedTheDiskFromTheCache) {
  testing_support::ScratchDir dir;
  // Memory-backed file systems have no disk to hand pages to.
  if (InMemory(dir.Path())) GTEST_SKIP() << "scratch folder is in memory";

  const std::string path = dir / "out.mbox";
  const std::string bytes(8 * kWindow, 'x');
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  sys::WriteBehind behind(kWindow);
  behind.Follow(fd, 0);
  long long end = 0;
  AppendInPieces(fd, bytes, end, behind);
  // All but the last two windows were handed to the disk and dropped.
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_EQ(ResidentPages(fd, static_cast<size_t>(6 * kWindow)), 0u);
  EXPECT_GT(ResidentPages(fd, bytes.size()), 0u);
  EXPECT_LE(ResidentPages(fd, bytes.size()), static_cast<size_t>(2 * kWindow) / page);
  behind.Stop();
  ::close(fd);
}

size_t OpenDescriptors() {
  size_t count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds)) ++count;
    ::closedir(fds);
  }
  return count;
}

// Whole files: large ones are kept until the window is full, then dropped
// from the cache and closed; small ones are not kept; every byte stays.
TEST(WriteBehindFiles, DropsOlderLargeFilesAndClosesWhatItKept) {
  testing_support::ScratchDir dir;
  const size_t descriptors = OpenDescriptors();
  const long long large = sys::WriteBehindFiles::kLeastSize;
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  {
    sys::WriteBehindFiles behind(3 * large);
    for (int i = 0; i < 8; ++i) {
      paths.push_back(dir / ("message " + std::to_string(i) + ".eml"));
      contents.push_back(std::string(i == 5 ? 100 : large + i, static_cast<char>('a' + i)));
      ASSERT_TRUE(sys::WriteWholeFile(paths.back(), contents.back(), &behind));
    }
    // At most the window's worth of large files stays open.
    EXPECT_LE(OpenDescriptors(), descriptors + 3);
    if (!InMemory(dir.Path())) {
      const int first = ::open(paths[0].c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(first, 0);
      EXPECT_EQ(ResidentPages(first, contents[0].size()), 0u);
      ::close(first);
    }
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadBack(paths[i]), contents[i]) << i;
}

TEST(WriteBehind, APipeIsWrittenAsAnyOther) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  sys::WriteBehind behind(4);
  behind.Follow(ends[1], 0);
  ASSERT_EQ(::write(ends[1], "0123456789", 10), 10);
  behind.Grown(10);
  behind.Grown(10);
  char back[11] = {};
  EXPECT_EQ(::read(ends[0], back, 10), 10);
  EXPECT_STREQ(back, "0123456789");
  // A file that cannot be handed over is no write that failed.
  EXPECT_TRUE(behind.Stop());
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
