#include "dxl/dxl_import.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "dxl/attachment_spool.h"
#include "dxl/document_reader.h"
#include "dxl/dxl_error.h"
#include "dxl/folder_names.h"
#include "dxl/xml_stream.h"
#include "ln/store_assembler.h"

namespace dxl {
namespace {

namespace fs = std::filesystem;

struct InputFile {
  std::string Path;
  std::string Shown;                 // the path as messages name it
  std::optional<FolderName> Folder;  // none: a whole database
  uint64_t Size = 0;
};

bool IsDxlFile(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".dxl" || ext == ".xml";
}

std::vector<InputFile> ListInputs(const std::vector<std::string>& inputs) {
  std::vector<InputFile> files;
  for (const std::string& input : inputs) {
    std::error_code ec;
    fs::file_status status = fs::status(input, ec);
    if (ec || !fs::exists(status)) throw DxlError(input, 0, "", "no such file or folder");
    if (fs::is_regular_file(status)) {
      files.push_back({input, input, std::nullopt, fs::file_size(input, ec)});
      continue;
    }
    if (!fs::is_directory(status)) throw DxlError(input, 0, "", "not a file or folder");
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && IsDxlFile(it->path())) found.push_back(it->path());
    if (ec) throw DxlError(input, 0, "", "cannot list the folder: " + ec.message());
    if (found.empty()) throw DxlError(input, 0, "", "the folder holds no .dxl files");
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
      fs::path relative = path.lexically_relative(input);
      relative.replace_extension();
      files.push_back({path.string(), path.string(), FolderOfFile(relative.generic_string()),
                       fs::file_size(path, ec)});
    }
  }
  return files;
}

uint64_t Fnv1a64(const std::string& text) {
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

// Receives the documents of every input and places them in folders.
class StoreImport : public DocumentSink {
 public:
  StoreImport(const ImportOptions& options) : options_(options) {
    title_ = options.Title;
  }

  // An exported folder exists in the store even when it is empty.
  void StartFile(const InputFile& file) {
    file_ = &file;
    if (file.Folder) EnsureView(file.Folder->Name, file.Folder->Folder);
  }

  void Database(const std::string& title, const std::optional<LNReplicaID>& replica) override {
    if (title_.empty()) title_ = title;
    if (!replica_ && replica) replica_ = replica;
  }

  bool Seen(const LNUniversalID& unid) override {
    auto found = by_unid_.find(unid);
    if (found == by_unid_.end()) return false;
    Place(found->second.first, found->second.second);
    return true;
  }

  void Take(ln::AssembledDocument&& document, const std::optional<LNUniversalID>& unid) override {
    const std::string form = document.Form;
    NOTEID id = Assembler().AddDocument(std::move(document));
    if (unid) by_unid_.emplace(*unid, std::make_pair(id, form));
    Place(id, form);
  }

  ln::StoreSummary Finish() {
    ln::StoreAssembler& assembler = Assembler();
    for (const View& view : views_) assembler.AddView(view.Name, view.Folder, view.Entries);
    return assembler.Commit(Title());
  }

 private:
  struct View {
    std::string Name;
    bool Folder = true;
    std::vector<NOTEID> Entries;
    std::unordered_set<NOTEID> Members;
  };

  std::string Title() const {
    return title_.empty() ? fs::path(options_.StorePath).stem().string() : title_;
  }

  ln::StoreAssembler& Assembler() {
    if (!assembler_) {
      LNReplicaID replica;
      if (replica_) {
        replica = *replica_;
      } else {
        uint64_t h = Fnv1a64("replica:" + Title());
        replica.First = static_cast<uint32_t>(h >> 32);
        replica.Second = static_cast<uint32_t>(h);
      }
      assembler_ = std::make_unique<ln::StoreAssembler>(options_.StorePath, replica);
    }
    return *assembler_;
  }

  View& EnsureView(const std::string& name, bool folder) {
    auto [it, fresh] = view_index_.emplace(name, views_.size());
    if (fresh) views_.push_back({name, folder, {}, {}});
    return views_[it->second];
  }

  void AddTo(const std::string& name, bool folder, NOTEID id) {
    View& view = EnsureView(name, folder);
    if (view.Members.insert(id).second) view.Entries.push_back(id);
  }

  void Place(NOTEID id, const std::string& form) {
    if (file_->Folder) {
      AddTo(file_->Folder->Name, file_->Folder->Folder, id);
      return;
    }
    AddTo(kAllDocumentsView, false, id);
    std::string view = StandardViewOfForm(form);
    if (!view.empty()) AddTo(view, false, id);
  }

  const ImportOptions& options_;
  const InputFile* file_ = nullptr;
  std::string title_;
  std::optional<LNReplicaID> replica_;
  std::unique_ptr<ln::StoreAssembler> assembler_;
  std::unordered_map<LNUniversalID, std::pair<NOTEID, std::string>, ln::UniversalIdHash> by_unid_;
  std::vector<View> views_;
  std::map<std::string, size_t> view_index_;
};

}  // namespace

ImportSummary ImportDxl(const ImportOptions& options) {
  std::vector<InputFile> files = ListInputs(options.Inputs);
  uint64_t total = 0;
  for (const InputFile& file : files) total += file.Size;

  std::string folder = fs::path(options.StorePath).parent_path().string();
  SpoolSource spools(folder.empty() ? "." : folder);
  ImportNotes notes;
  StoreImport import(options);
  uint64_t before = 0;
  for (const InputFile& file : files) {
    import.StartFile(file);
    XmlStream stream(file.Shown);
    DocumentReader reader(stream, import, spools, notes);
    std::function<void(uint64_t)> progress;
    if (options.Progress)
      progress = [&](uint64_t done) { options.Progress(before + done, total); };
    stream.ParseFile(file.Path, reader, progress);
    before += file.Size;
  }
  ImportSummary summary;
  summary.Store = import.Finish();
  summary.Files = files.size();
  summary.Notes = notes.List();
  return summary;
}

}  // namespace dxl
