/*
 * Each attachment of a note becomes an Attachment holding its base name, its size and a shared
 * source that reads bytes only when a writer asks. ReadAttachments backs each one with a
 * StoredSource that reads from the store, and AttachmentOfBytes wraps bytes already in memory in a
 * BytesSource. Both sources refuse a file whose size reaches the given limit. The base class falls
 * back from ReadPieces to one whole Fetch, so a source that overrides only Fetch still serves both
 * paths.
 */
#include "notes/attachment.h"

#include <stdexcept>

#include "ln/ln.h"

namespace notes {
namespace {

// A file in the store, read from it directly when the writer embeds it.
class StoredSource : public AttachmentSource {
 public:
  explicit StoredSource(LNAttachment attachment) : attachment_(std::move(attachment)) {}

  bool Fetch(std::uint64_t limit, std::string& bytes) const override {
    // The size the store reports is checked first, so a file at or over the limit is never read at
    // all.
    if (attachment_.GetSize() >= limit) return false;
    return attachment_.ReadBytes(bytes) == LNNOERROR;
  }

  bool CanReadPieces(std::uint64_t limit) const override {
    // Piecewise reading is offered only when the store also says the file can be detached;
    // otherwise the caller fetches it whole.
    return attachment_.GetSize() < limit && attachment_.CanDetach();
  }

  void ReadPieces(const std::function<void(const char*, std::size_t)>& put) const override {
    // A store failure becomes std::runtime_error, the error ReadPieces promises when the bytes
    // cannot be had.
    if (attachment_.ReadPieces(put) != LNNOERROR)
      throw std::runtime_error("the attached file cannot be read");
  }

 private:
  LNAttachment attachment_;
};

class BytesSource : public AttachmentSource {
 public:
  explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}

  bool Fetch(std::uint64_t limit, std::string& bytes) const override {
    if (bytes_.size() >= limit) return false;
    bytes = bytes_;
    return true;
  }

  bool CanReadPieces(std::uint64_t limit) const override { return bytes_.size() < limit; }

  void ReadPieces(const std::function<void(const char*, std::size_t)>& put) const override {
    // The bytes are already in memory, so they go to `put` as a single piece.
    put(bytes_.data(), bytes_.size());
  }

 private:
  std::string bytes_;
};

}  // namespace

// The base class cannot tell without reading, so callers fetch the file whole.
bool AttachmentSource::CanReadPieces(std::uint64_t) const { return false; }

void AttachmentSource::ReadPieces(const std::function<void(const char*, std::size_t)>& put) const {
  std::string bytes;
  // kAnySize avoids a size refusal here; any failure to fetch is raised, since this method returns
  // nothing.
  if (!Fetch(kAnySize, bytes)) throw std::runtime_error("the attached file cannot be read");
  put(bytes.data(), bytes.size());
}

std::string AttachmentBaseName(std::string_view name) {
  // Both separators are searched because attachment names may carry either "/" or "\" paths.
  const size_t slash = name.find_last_of("/\\");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  // A name ending in a separator leaves nothing, and "." or ".." would name a folder, so each gets
  // the fixed name.
  if (base.empty() || base == "." || base == "..") return "attachment";
  return base;
}

std::vector<Attachment> ReadAttachments(const LNNote& note) {
  std::vector<Attachment> files;
  if (!note.HasAttachments()) return files;
  LNAttachmentArray attachments;
  note.GetAttachments(&attachments);
  for (LNINT i = 0; i < attachments.GetCount(); ++i) {
    const LNAttachment attachment = attachments[i];
    Attachment file;
    // A name is carried without any path it may hold ("../../x" is "x").
    file.Name = AttachmentBaseName(LNStringTranslate(attachment.GetAttachmentName(), 1024));
    file.Size = attachment.GetSize();
    // Each source keeps its own LNAttachment and touches the store only on Fetch or ReadPieces.
    file.Source = std::make_shared<StoredSource>(attachment);
    files.push_back(std::move(file));
  }
  return files;
}

Attachment AttachmentOfBytes(std::string name, std::string bytes) {
  Attachment file;
  file.Name = std::move(name);
  file.Size = bytes.size();
  file.Source = std::make_shared<BytesSource>(std::move(bytes));
  return file;
}

}  // namespace notes
