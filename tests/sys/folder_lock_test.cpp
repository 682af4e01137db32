#include "sys/folder_lock.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(FolderLock, ASecondHolderIsToldWhoHoldsIt) {
  testing_support::ScratchDir dir;
  const std::string folder = dir.Path();
  {
    sys::FolderLock first(folder);
    ASSERT_TRUE(first.Acquired());
    sys::FolderLock second(folder);
    EXPECT_FALSE(second.Acquired());
    EXPECT_EQ(second.Holder(), static_cast<long>(::getpid()));
  }
  // Released with its file: the next run takes it.
  EXPECT_FALSE(std::filesystem::exists(folder + sys::FolderLock::kFileName));
  EXPECT_TRUE(sys::FolderLock(folder).Acquired());
}

TEST(FolderLock, APlantedLinkLeadsNowhere) {
  testing_support::ScratchDir dir;
  const std::string target = dir / "precious.txt";
  testing_support::WriteFileBytes(target, "keep me");
  std::filesystem::create_directory(dir / "out");
  std::filesystem::create_symlink(target, dir / ("out/" + std::string(sys::FolderLock::kFileName)));
  { sys::FolderLock lock(dir / "out/"); }
  EXPECT_EQ(testing_support::ReadFileBytes(target), "keep me");
}

}  // namespace
