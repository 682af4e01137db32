// A database description file opened for reading by mkdb: only a regular
// file, and never read past the size it had when it was opened, so that a
// device (/dev/zero) cannot exhaust memory and a pipe cannot block for ever.
// Private to the store builder.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>

namespace ln {

class DescriptionFile : public std::streambuf {
 public:
  // Opens `path`. Throws DescriptionError (place "description") for a file
  // that cannot be opened or is not a regular file.
  explicit DescriptionFile(const std::string& path);
  ~DescriptionFile() override;
  DescriptionFile(const DescriptionFile&) = delete;
  DescriptionFile& operator=(const DescriptionFile&) = delete;

  // The file's size when it was opened: the most this reads.
  uint64_t Size() const { return size_; }
  // Reads from the start again.
  void Rewind();
  // Throws DescriptionError when a read failed (the stream then ended early).
  void CheckRead() const;

 protected:
  int_type underflow() override;

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t remaining_ = 0;
  int read_errno_ = 0;
  char buffer_[1 << 16];
};

}  // namespace ln
