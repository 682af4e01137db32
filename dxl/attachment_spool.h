// Decoded attachment bytes of the document being read, kept in a file
// until the document is written into the store (an attachment can be far
// larger than memory should hold). The file is unlinked as soon as it is
// created, so nothing is left behind however the import ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dxl {

class AttachmentSpool {
 public:
  // Creates the file in `folder`. Throws DxlError (naming the folder).
  explicit AttachmentSpool(const std::string& folder);
  ~AttachmentSpool();
  AttachmentSpool(const AttachmentSpool&) = delete;
  AttachmentSpool& operator=(const AttachmentSpool&) = delete;

  // Bytes appended so far: the next attachment starts there.
  uint64_t Size() const { return size_ + buffer_.size(); }
  void Append(std::string_view bytes);
  // Copies bytes offset .. offset+n-1 into `out`. Throws DxlError.
  void Read(char* out, size_t n, uint64_t offset);
  // Empties the spool for the next document.
  void Clear();

 private:
  void Flush();

  std::string folder_;
  int fd_ = -1;
  uint64_t size_ = 0;   // bytes in the file
  std::string buffer_;  // bytes not yet written
};

// The spools of one import. A document handed to the store keeps its spool
// until its attachments are written (on the store's writer thread), so the
// next document with attachments gets a spool that no waiting document
// holds: the last one again once it is free, else a new one.
class SpoolSource {
 public:
  explicit SpoolSource(std::string folder) : folder_(std::move(folder)) {}
  // An empty spool. Throws DxlError.
  std::shared_ptr<AttachmentSpool> Take();

 private:
  std::string folder_;
  std::shared_ptr<AttachmentSpool> last_;
};

}  // namespace dxl
