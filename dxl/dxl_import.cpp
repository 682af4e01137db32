#include "dxl/dxl_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
  std::string Path;                  // what is opened: never a symbolic link
  std::string Shown;                 // the path as messages name it
  std::optional<FolderName> Folder;  // none: a whole database
  uint64_t Size = 0;
  dev_t Device = 0;
  ino_t Inode = 0;
};

bool IsDxlFile(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".dxl" || ext == ".xml";
}

[[noreturn]] void FailOn(const fs::path& path, const std::string& problem) {
  throw DxlError(path.string(), 0, "", problem);
}

// The file behind `path` (a symbolic link is followed here, once, so that
// reading never follows one), or nothing for what is not a regular file.
std::optional<InputFile> RegularFile(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) FailOn(path, "cannot read: " + ec.message());
  struct stat info;
  if (::stat(real.c_str(), &info) != 0)
    FailOn(path, std::string("cannot read: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  InputFile file;
  file.Path = real.string();
  file.Shown = path.string();
  file.Size = static_cast<uint64_t>(info.st_size);
  file.Device = info.st_dev;
  file.Inode = info.st_ino;
  return file;
}

// The DXL files below a folder, in name order. Symbolic links to folders
// are not walked (no loop); a link named as a DXL file is read as its
// target, and one that leads nowhere is refused by its path.
std::vector<fs::path> FilesOfFolder(const std::string& input) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(input, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!IsDxlFile(it->path())) continue;
    std::error_code type_ec;
    const fs::file_type type = it->symlink_status(type_ec).type();
    if (type_ec) FailOn(it->path(), "cannot read: " + type_ec.message());
    if (type == fs::file_type::regular || type == fs::file_type::symlink)
      found.push_back(it->path());
  }
  if (ec) FailOn(input, "cannot list the folder: " + ec.message());
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<InputFile> ListInputs(const std::vector<std::string>& inputs) {
  std::vector<InputFile> files;
  for (const std::string& input : inputs) {
    std::error_code ec;
    fs::file_status status = fs::status(input, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      FailOn(input, "cannot read: " + ec.message());
    if (!fs::exists(status)) FailOn(input, "no such file or folder");
    if (fs::is_regular_file(status)) {
      std::optional<InputFile> file = RegularFile(input);
      if (!file) FailOn(input, "not a file or folder");
      files.push_back(std::move(*file));
      continue;
    }
    if (!fs::is_directory(status)) FailOn(input, "not a file or folder");
    std::vector<InputFile> found;
    for (const fs::path& path : FilesOfFolder(input)) {
      std::optional<InputFile> file = RegularFile(path);
      if (!file) continue;
      fs::path relative = path.lexically_relative(input);
      relative.replace_extension();
      file->Folder = FolderOfFile(relative.generic_string());
      found.push_back(std::move(*file));
    }
    if (found.empty()) FailOn(input, "the folder holds no .dxl files");
    for (InputFile& file : found) files.push_back(std::move(file));
  }
  return files;
}

// The store replaces its path when complete: that path must not be an
// input, nor a DXL file inside an input folder (read by the next import).
void RefuseOutputAmongInputs(const std::string& store_path, const std::vector<std::string>& inputs,
                             const std::vector<InputFile>& files) {
  struct stat info;
  if (::stat(store_path.c_str(), &info) == 0) {
    for (const InputFile& file : files)
      if (file.Device == info.st_dev && file.Inode == info.st_ino)
        FailOn(store_path, "the output is the input " + file.Shown + "; name another store");
  }
  if (!IsDxlFile(store_path)) return;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(store_path, ec).parent_path(), ec);
  if (ec) return;
  for (const std::string& input : inputs) {
    if (!fs::is_directory(input, ec)) continue;
    const fs::path root = fs::canonical(input, ec);
    if (ec) continue;
    const fs::path inside = folder.lexically_relative(root);
    if (!inside.empty() && *inside.begin() != "..")
      FailOn(store_path,
             "the output is a DXL file inside the input folder " + input + "; name another store");
  }
}

uint64_t Fnv1a64(const std::string& text) {
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

// A UNID for the second of two documents that share one: derived from the
// UNID and how often it was met, so that the same input gives the same
// store.
LNUniversalID NewUnidFor(const LNUniversalID& unid, uint32_t round) {
  const std::string seed = unid.GetText() + ":" + std::to_string(round);
  const uint64_t file = Fnv1a64("again:file:" + seed);
  const uint64_t note = Fnv1a64("again:note:" + seed);
  LNUniversalID id;
  id.File[0] = static_cast<uint32_t>(file >> 32);
  id.File[1] = static_cast<uint32_t>(file);
  id.Note[0] = static_cast<uint32_t>(note >> 32);
  id.Note[1] = static_cast<uint32_t>(note);
  return id;
}

// Receives the documents of every input and places them in folders.
class StoreImport : public DocumentSink {
 public:
  StoreImport(const ImportOptions& options, const std::vector<InputFile>& files, ImportNotes& notes)
      : options_(options), files_(files), notes_(notes) {
    title_ = options.Title;
  }

  // An exported folder exists in the store even when it is empty.
  void StartFile(size_t index, const XmlStream& stream) {
    file_index_ = index;
    stream_ = &stream;
    const InputFile& file = files_[index];
    if (file.Folder) EnsureView(file.Folder->Name, file.Folder->Folder);
  }

  void Database(const std::string& title, const std::optional<LNReplicaID>& replica) override {
    if (title_.empty()) title_ = title;
    if (!replica_ && replica) replica_ = replica;
  }

  // A UNID met before is the same document when it comes from another file
  // with the same note info (a folder export lists a document in each of
  // its folders); twice in one file, or with other note info, it is
  // another document.
  bool Seen(const LNUniversalID& unid, const ln::AssembledDocument& document) override {
    line_ = stream_->Line();
    auto found = copies_.find(CopyKey{unid, NoteInfoHash(document)});
    if (found == copies_.end()) return false;
    Copies& copies = found->second;
    if (copies.File != file_index_) {
      copies.File = file_index_;
      copies.Met = 0;
    }
    if (copies.Met == copies.Ids.size()) return false;
    Place(copies.Ids[copies.Met++], document.Form);
    return true;
  }

  void Take(ln::AssembledDocument&& document, const std::optional<LNUniversalID>& unid) override {
    const std::string form = document.Form;
    const uint64_t info = NoteInfoHash(document);
    std::optional<LNUniversalID> renamed;
    if (unid) {
      auto [first, fresh] = first_.emplace(*unid, First{file_index_, line_, 0});
      if (!fresh) {
        renamed = FreeUnid(*unid, first->second.Renamed);
        document.Unid = *renamed;
        notes_.Add("a document with the UNID " + unid->GetText() + " of an earlier one (" +
                       files_[first->second.File].Shown + ":" + std::to_string(first->second.Line) +
                       ") was kept as another document under the UNID " + renamed->GetText(),
                   files_[file_index_].Shown, line_);
      }
    }
    const NOTEID id = Assembler().AddDocument(std::move(document));
    // Taken here, so met in this file: Seen found every earlier copy met.
    for (const std::optional<LNUniversalID>& key : {unid, renamed}) {
      if (!key) continue;
      Copies& copies = copies_[CopyKey{*key, info}];
      copies.Ids.push_back(id);
      copies.File = file_index_;
      copies.Met = copies.Ids.size();
    }
    if (renamed) first_.emplace(*renamed, First{file_index_, line_, 0});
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

  // The documents taken under one UNID with one note info, in order, and
  // how many of them the current file has met.
  struct CopyKey {
    LNUniversalID Unid;
    uint64_t Info;
    friend bool operator==(const CopyKey&, const CopyKey&) = default;
  };
  struct CopyKeyHash {
    size_t operator()(const CopyKey& key) const {
      return ln::UniversalIdHash()(key.Unid) ^
             static_cast<size_t>(key.Info * 0x9E3779B97F4A7C15ULL);
    }
  };
  struct Copies {
    std::vector<NOTEID> Ids;
    size_t File = 0;  // the file that Met counts for
    size_t Met = 0;
  };
  // Where a UNID was first taken, and how many copies were renamed since.
  struct First {
    size_t File;
    long Line;
    uint32_t Renamed;
  };

  // The note info that tells copies of a document from other documents:
  // form, note ID and modified date.
  static uint64_t NoteInfoHash(const ln::AssembledDocument& document) {
    std::string info = document.Form;
    info.push_back('\0');
    info += std::to_string(document.NoteId);
    for (uint8_t byte : document.Modified.GetRawValue()) info.push_back(static_cast<char>(byte));
    info += std::to_string(document.Modified.GetTimeZone());
    return Fnv1a64(info);
  }

  // Counted per UNID, so that many copies of one UNID cost no more each.
  LNUniversalID FreeUnid(const LNUniversalID& unid, uint32_t& renamed) {
    while (true) {
      LNUniversalID id = NewUnidFor(unid, ++renamed);
      if (!first_.count(id) && !Assembler().HasUnid(id)) return id;
    }
  }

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
    const InputFile& file = files_[file_index_];
    if (file.Folder) {
      AddTo(file.Folder->Name, file.Folder->Folder, id);
      return;
    }
    AddTo(kAllDocumentsView, false, id);
    std::string view = StandardViewOfForm(form);
    if (!view.empty()) AddTo(view, false, id);
  }

  const ImportOptions& options_;
  const std::vector<InputFile>& files_;
  ImportNotes& notes_;
  size_t file_index_ = 0;
  const XmlStream* stream_ = nullptr;
  long line_ = 0;  // where the last document's note info ended
  std::string title_;
  std::optional<LNReplicaID> replica_;
  std::unique_ptr<ln::StoreAssembler> assembler_;
  std::unordered_map<LNUniversalID, First, ln::UniversalIdHash> first_;
  std::unordered_map<CopyKey, Copies, CopyKeyHash> copies_;
  std::vector<View> views_;
  std::map<std::string, size_t> view_index_;
};

}  // namespace

ImportSummary ImportDxl(const ImportOptions& options) {
  std::vector<InputFile> files = ListInputs(options.Inputs);
  RefuseOutputAmongInputs(options.StorePath, options.Inputs, files);
  uint64_t total = 0;
  for (const InputFile& file : files) total += file.Size;

  ImportNotes notes;
  for (const std::string& stale : ln::StoreAssembler::RemoveStaleTemporaryStores(options.StorePath))
    notes.Add("removed " + stale + ", a temporary store left by an import that was killed",
              options.StorePath, 0);
  std::string folder = fs::path(options.StorePath).parent_path().string();
  SpoolSource spools(folder.empty() ? "." : folder);
  StoreImport import(options, files, notes);
  uint64_t before = 0;
  const auto progress = [&](uint64_t done) {
    if (options.StopRequested && options.StopRequested()) throw ImportStopped();
    if (options.Progress) options.Progress(before + done, total);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    XmlStream stream(files[i].Shown);
    import.StartFile(i, stream);
    DocumentReader reader(stream, import, spools, notes);
    stream.ParseFile(files[i].Path, reader, progress);
    before += files[i].Size;
  }
  if (options.StopRequested && options.StopRequested()) throw ImportStopped();
  ImportSummary summary;
  summary.Store = import.Finish();
  summary.Files = files.size();
  summary.Notes = notes.List();
  return summary;
}

}  // namespace dxl
