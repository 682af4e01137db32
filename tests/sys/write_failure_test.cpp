// The reason of a failed write reaches whoever reports it, and a full disk
// is noted for the whole run, whichever writer found it first.
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "sys/durable_file.h"
#include "sys/whole_file.h"
#include "sys/write_failure.h"

namespace {

class WriteFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::ClearDiskFull();
    sys::ClearWriteFailure();
  }
  void TearDown() override { sys::ClearDiskFull(); }
};

// /dev/full takes every write with ENOSPC: the full disk of each writer.
TEST_F(WriteFailureTest, AFullDeviceIsNotedWithItsPathAndStaysNotedUntilCleared) {
  ASSERT_FALSE(sys::WriteWholeFile("/dev/full", "bytes"));
  const auto failure = sys::TakeWriteFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Path, "/dev/full");
  EXPECT_EQ(failure->Error, ENOSPC);
  // Taken once; the run's full disk stays for every thread.
  EXPECT_FALSE(sys::TakeWriteFailure());
  std::thread([] { EXPECT_TRUE(sys::DiskFullNoted()); }).join();
  ASSERT_TRUE(sys::DiskFullFailure());
  EXPECT_EQ(sys::DiskFullFailure()->Path, "/dev/full");

  // A later failure of another kind is the thread's last, not the disk's.
  EXPECT_FALSE(sys::WriteWholeFile("/nonexistent-folder/file", "bytes"));
  EXPECT_EQ(sys::TakeWriteFailure()->Error, ENOENT);
  EXPECT_EQ(sys::DiskFullFailure()->Path, "/dev/full");
  sys::ClearDiskFull();
  EXPECT_FALSE(sys::DiskFullNoted());
  EXPECT_FALSE(sys::DiskFullFailure());
}

TEST_F(WriteFailureTest, OnlyNoSpaceAndQuotaAreAFullDisk) {
  const struct {
    int error;
    bool full;
  } cases[] = {{ENOSPC, true}, {EDQUOT, true}, {EIO, false}, {EACCES, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    sys::ClearDiskFull();
    sys::NoteWriteFailure("/out/file", c.error);
    EXPECT_EQ(sys::IsDiskFull(c.error), c.full);
    EXPECT_EQ(sys::DiskFullNoted(), c.full);
    EXPECT_EQ(sys::TakeWriteFailure().has_value(), c.error != 0);
  }
}

TEST_F(WriteFailureTest, NotingAFailureLeavesErrnoForTheCallersLine) {
  errno = EACCES;
  sys::NoteWriteFailure("/out/file", ENOSPC);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
