#include "notes/attachment.h"

#include <cstdio>

#include "ln/ln.h"
#include "sys/whole_file.h"

namespace notes {
namespace {

// Removes a temporary file when it goes out of scope.
class TempFile {
 public:
  explicit TempFile(sys::TempFolder& folder) : path_(folder.NewFilePath(".bin")) {}
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A file in the store, detached through the private temp folder.
class StoredSource : public AttachmentSource {
 public:
  StoredSource(LNAttachment attachment, sys::TempFolder* temp)
      : attachment_(std::move(attachment)), temp_(temp) {}

  bool Fetch(std::uint64_t limit, std::string& bytes) const override {
    if (!temp_) return false;
    TempFile file(*temp_);
    return attachment_.Detach(LNString(file.Path())) == LNNOERROR &&
           sys::ReadWholeFile(file.Path(), limit, bytes);
  }

 private:
  LNAttachment attachment_;
  sys::TempFolder* temp_;
};

class BytesSource : public AttachmentSource {
 public:
  explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}

  bool Fetch(std::uint64_t limit, std::string& bytes) const override {
    if (bytes_.size() >= limit) return false;
    bytes = bytes_;
    return true;
  }

 private:
  std::string bytes_;
};

}  // namespace

std::string AttachmentBaseName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (base.empty() || base == "." || base == "..") return "attachment";
  return base;
}

std::vector<Attachment> ReadAttachments(const LNNote& note, sys::TempFolder* temp) {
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
    file.Source = std::make_shared<StoredSource>(attachment, temp);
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
