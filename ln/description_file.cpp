/*
 * A read-only streambuf over a file descriptor. The constructor opens the path, rejects anything
 * that is not a regular file and records the file's size, and underflow then refills a fixed 64
 * KiB buffer until that many bytes have been read. A failed read ends the stream early and is kept
 * in read_errno_, which CheckRead turns into a DescriptionError afterwards. Rewind resets the
 * count, the buffer and the file offset, so the same bytes can be parsed again.
 */
#include "ln/description_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ln/store_builder.h"

namespace ln {

DescriptionFile::DescriptionFile(const std::string& path) : path_(path) {
  // Without O_NONBLOCK opening a pipe waits for a writer; a regular file
  // ignores the flag.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0)
    throw DescriptionError("description",
                           std::string("cannot read the file: ") + std::strerror(errno));
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    // errno is saved first because close may overwrite it before the message is built.
    const int error = errno;
    ::close(fd_);
    throw DescriptionError("description",
                           std::string("cannot read the file: ") + std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw DescriptionError("description",
                           S_ISDIR(st.st_mode)
                               ? "the path names a folder, not a description file"
                               : "the path names a device or pipe, not a description file");
  }
  size_ = static_cast<uint64_t>(st.st_size);
  remaining_ = size_;
}

DescriptionFile::~DescriptionFile() { ::close(fd_); }

void DescriptionFile::Rewind() {
  remaining_ = size_;
  read_errno_ = 0;
  // An empty get area makes the next read call underflow, which refills from the reset offset.
  setg(buffer_, buffer_, buffer_);
  if (::lseek(fd_, 0, SEEK_SET) != 0) read_errno_ = errno;
}

void DescriptionFile::CheckRead() const {
  if (read_errno_)
    throw DescriptionError("description",
                           std::string("cannot read the file: ") + std::strerror(read_errno_));
}

DescriptionFile::int_type DescriptionFile::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Once size_ bytes are consumed this reports end of file, even if the file has grown since it
  // was opened.
  if (remaining_ == 0 || read_errno_) return traits_type::eof();
  ssize_t n;
  do {
    n = ::read(fd_, buffer_, static_cast<size_t>(std::min<uint64_t>(sizeof buffer_, remaining_)));
  } while (n < 0 && errno == EINTR);
  if (n < 0) read_errno_ = errno;
  // A read of 0 bytes ends the stream without setting read_errno_, so CheckRead does not raise for
  // it.
  if (n <= 0) return traits_type::eof();
  remaining_ -= static_cast<uint64_t>(n);
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace ln
