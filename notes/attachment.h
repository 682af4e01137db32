// The files attached to a document, as a reader hands them to a writer:
// each one's name and size, and a source that fetches its bytes only when
// the writer embeds it, so a record never holds a large file before its
// output needs it, and the document is not opened again for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ln/ln_note.h"

namespace notes {

// Fetches the bytes of one attached file.
class AttachmentSource {
 public:
  virtual ~AttachmentSource() = default;
  // The whole file into `bytes`. False when it cannot be had or holds
  // `limit` bytes or more; raises LNError as the store does.
  virtual bool Fetch(std::uint64_t limit, std::string& bytes) const = 0;
  // Whether ReadPieces gives the file (fewer than `limit` bytes), known
  // without reading it; false when the source cannot tell, and the file is
  // fetched whole instead.
  virtual bool CanReadPieces(std::uint64_t limit) const;
  // The file's bytes handed to `put` piece by piece as they are read, so
  // that the file is never held whole. Raises LNError as the store does,
  // std::runtime_error when the bytes cannot be had after all.
  virtual void ReadPieces(
      const std::function<void(const char* bytes, std::size_t size)>& put) const;
};

struct Attachment {
  // The name as the platform's 1,024-byte buffer holds it (UTF-8).
  std::string Name;
  std::uint64_t Size = 0;
  // Null for a file whose bytes cannot be had at all.
  std::shared_ptr<const AttachmentSource> Source;

  // The bytes (see AttachmentSource::Fetch); false without a source.
  bool Fetch(std::uint64_t limit, std::string& bytes) const {
    return Source && Source->Fetch(limit, bytes);
  }

  // Two attachments are the same when they name the same file of the same
  // size; where the bytes come from does not matter.
  friend bool operator==(const Attachment& a, const Attachment& b) {
    return a.Name == b.Name && a.Size == b.Size;
  }
};

// No limit on a fetched file's size.
inline constexpr std::uint64_t kAnySize = ~std::uint64_t{0};

// An attachment's name without any folder part ("../../x.txt" gives
// "x.txt", "C:\\temp\\a.doc" gives "a.doc"); "attachment" when nothing is
// left.
std::string AttachmentBaseName(std::string_view name);

// The attachments of the open note, in the document's order. Each one's
// bytes are read from the store when fetched or read in pieces, straight
// into memory: no file is made for them, so a document's names never
// choose a path. Raises LNError as the note's operations do.
std::vector<Attachment> ReadAttachments(const LNNote& note);

// An attachment whose bytes are already in memory (for records built
// without a store).
Attachment AttachmentOfBytes(std::string name, std::string bytes);

}  // namespace notes
