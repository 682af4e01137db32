#include "sys/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "sys/temp_folder.h"

namespace sys {
namespace {

constexpr const char* kLockName = "PELLITRANEv1.lock";

std::string InFolder(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + kLockName;
}

int OpenLockFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

InstanceLock::InstanceLock() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    path_ = InFolder(runtime);
    fd_ = OpenLockFile(path_);
  }
  if (fd_ < 0) {
    path_ = InFolder(SystemTempDirectory());
    fd_ = OpenLockFile(path_);
  }
  // A lock file that cannot be opened anywhere cannot tell instances apart;
  // the program then runs rather than refusing every start.
  if (fd_ < 0) {
    acquired_ = true;
    return;
  }
  acquired_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sys
