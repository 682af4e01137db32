/*
 * Tests sys::InstanceLock, which keeps one lock file per user under XDG_RUNTIME_DIR. A forked
 * child is refused while the parent holds the lock and succeeds once the parent's lock has gone
 * out of scope. A runtime folder that does not exist moves the lock file into the system temp
 * directory.
 */
#include "sys/instance_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that ends without a normal exit, for example by a signal, is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, SecondProcessIsRefusedUntilTheFirstEnds) {
  testing_support::ScratchDir runtime;
  // The variable is set before any fork, so the children inherit it and compute the same lock
  // path.
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  {
    sys::InstanceLock first;
    ASSERT_TRUE(first.Acquired());
    EXPECT_EQ(first.Path(), runtime.Path() + "PELLITRANEv1.lock");
    EXPECT_EQ(InChild([] { return sys::InstanceLock().Acquired() ? 0 : 3; }), 3);
  }
  EXPECT_EQ(InChild([] { return sys::InstanceLock().Acquired() ? 0 : 3; }), 0);
}

TEST(InstanceLock, FallsBackToTempWhenRuntimeFolderIsMissing) {
  setenv("XDG_RUNTIME_DIR", "/nonexistent/runtime", 1);
  sys::InstanceLock lock;
  EXPECT_TRUE(lock.Acquired());
  EXPECT_EQ(lock.Path().rfind(sys::SystemTempDirectory(), 0), 0u);
}

}  // namespace
