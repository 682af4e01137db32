#include "dxl/attachment_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "dxl/dxl_error.h"

namespace dxl {
namespace {

constexpr size_t kBufferSize = 1 << 20;

// A file-system error, named by the spool's folder.
[[noreturn]] void Fail(const std::string& folder, const char* what) {
  throw DxlError(
      folder, 0, "",
      std::string("attachment spool file: cannot ") + what + ": " + std::strerror(errno));
}

}  // namespace

AttachmentSpool::AttachmentSpool(const std::string& folder)
    : folder_(folder.empty() ? std::string(".") : folder) {
  std::string pattern = folder_ + "/.pellitrane-spool-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) Fail(folder_, "create");
  ::unlink(name.data());
  buffer_.reserve(kBufferSize);
}

AttachmentSpool::~AttachmentSpool() {
  if (fd_ >= 0) ::close(fd_);
}

void AttachmentSpool::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                         static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(folder_, "write");
    done += static_cast<size_t>(n);
  }
  size_ += buffer_.size();
  buffer_.clear();
}

void AttachmentSpool::Append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() > kBufferSize) {
    buffer_.assign(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

void AttachmentSpool::Read(char* out, size_t n, uint64_t offset) {
  if (!buffer_.empty()) Flush();
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail(folder_, "read");
    done += static_cast<size_t>(got);
  }
}

void AttachmentSpool::Clear() {
  if (size_ == 0) {
    buffer_.clear();
    return;
  }
  buffer_.clear();
  size_ = 0;
  if (::ftruncate(fd_, 0) != 0) Fail(folder_, "empty");
}

std::shared_ptr<AttachmentSpool> SpoolSource::Take() {
  // Only this source holds the last spool: no document waits for it.
  if (last_ && last_.use_count() == 1) {
    last_->Clear();
    return last_;
  }
  last_ = std::make_shared<AttachmentSpool>(folder_);
  return last_;
}

}  // namespace dxl
