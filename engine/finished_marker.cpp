#include "engine/finished_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/earlier_output.h"
#include "engine/output_folders.h"
#include "sys/durable_file.h"
#include "sys/folder_lock.h"
#include "sys/whole_file.h"

namespace engine {

namespace {

// The first version listed no outputs; it is still read, so that a folder
// it marks is known as a database's, but it proves nothing for --resume.
constexpr const char* kFirstLineV1 = "Pellitrane finished-marker 1";
constexpr const char* kFirstLine = "Pellitrane finished-marker 2";
constexpr const char* kDatabaseField = "Database: ";
constexpr const char* kOptionsField = "Options: ";
// "Output: SIZE PATH", one line per file.
constexpr const char* kOutputField = "Output: ";
// A line per output file; anything larger is not a marker.
constexpr std::uint64_t kMaxMarkerBytes = 256ull << 20;

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// One value of the key text, with its length, so no two different sets of
// settings run together into the same text.
void Put(std::string& text, const std::string& value) {
  text += std::to_string(value.size()) + ":" + value + ";";
}

}  // namespace

std::string OutputOptionsKey(const app::ConversionSettings& s) {
  std::string text;
  Put(text, std::to_string(s.DateRanges.size()));
  for (const app::DateRange& range : s.DateRanges) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.17g/%d..%.17g/%d", range.Start.Value,
                  range.Start.DateStatus, range.End.Value, range.End.DateStatus);
    Put(text, buffer);
  }
  // Only what the writers use: the pattern or the CSV map while addresses
  // are translated, the folder names with a new name while mapping is on;
  // the windows and the command line leave different unused values.
  const bool translate = s.TranslateAddresses == 1;
  const bool pattern = translate && s.UseSmtpPattern == 1;
  Put(text, std::string(translate ? (pattern ? "pattern" : "csv") : "none"));
  if (pattern) {
    Put(text, std::to_string(s.SmtpPatternIndex));
    Put(text, s.SmtpDomain);
  } else if (translate) {
    Put(text, std::to_string(s.CsvAddressMap.size()));
    for (const auto& [name, address] : s.CsvAddressMap) {
      Put(text, name);
      Put(text, address);
    }
  }
  if (s.FolderMappingEnabled == 1)
    for (const auto& [name, new_name] : s.FolderNameMap)
      if (!new_name.empty()) {
        Put(text, name);
        Put(text, new_name);
      }
  Put(text, std::to_string(s.ExportAllView) + "," + std::to_string(s.RemoveEncryption) + "," +
                std::to_string(s.SaveDocLink) + "," + std::to_string(s.SaveInternetHeader) + "," +
                std::to_string(s.MboxMode) + "," +
                std::to_string(static_cast<int>(s.OutputLayout)));
  Put(text, s.AnsiCodePage.Name());
  // Mails somewhere else than the folders' files are other output (the
  // server and mailbox, never the password).
  if (s.MailDestination == app::MailDestinationKind::Maildir) Put(text, std::string("maildir"));
  if (s.Tree == app::OutputTree::Thunderbird) Put(text, std::string("thunderbird tree"));
  // Cards of another vCard version are other output; 3.0, the default,
  // keeps the key that markers written before the choice carry.
  if (s.VcardVersion != 3) Put(text, "vcard " + std::to_string(s.VcardVersion));
  // One file per folder is other output than one per entry.
  if (s.CombineFiles) Put(text, std::string("combine"));
  if (s.MailDestination == app::MailDestinationKind::Imap)
    Put(text, "imap " + s.MailServer.User + "@" + s.MailServer.Host + ":" +
                  std::to_string(s.MailServer.Port) + "/" + s.MailServer.Prefix);
  if (!s.DavServer.Url.empty()) Put(text, "dav " + s.DavServer.User + "@" + s.DavServer.Url);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(text)));
  return hex;
}

std::optional<FinishedMarker> ReadFinishedMarker(const std::string& folder) {
  const std::string path = folder + kFinishedMarkerName;
  FinishedMarker marker;
  auto lines = sys::ReadRecordLines(path, kFirstLine, kMaxMarkerBytes);
  if (lines)
    marker.Outputs.emplace();
  else
    lines = sys::ReadRecordLines(path, kFirstLineV1, kMaxMarkerBytes);
  if (!lines) return std::nullopt;
  bool has_database = false, has_options = false;
  std::string rest;
  for (const std::string& line : *lines) {
    if (marker.Outputs && sys::TakeField(line, kOutputField, rest)) {
      const size_t blank = rest.find(' ');
      char* end = nullptr;
      const unsigned long long size = std::strtoull(rest.c_str(), &end, 10);
      // A cut or altered line makes the whole list untrusted.
      if (blank == std::string::npos || blank == 0 || end != rest.c_str() + blank ||
          blank + 1 == rest.size())
        return std::nullopt;
      marker.Outputs->push_back({rest.substr(blank + 1), size});
    } else {
      has_database = sys::TakeField(line, kDatabaseField, marker.Database) || has_database;
      has_options = sys::TakeField(line, kOptionsField, marker.Options) || has_options;
    }
  }
  if (!has_database || !has_options) return std::nullopt;
  return marker;
}

void RemoveFinishedMarker(const std::string& folder) {
  const std::string path = folder + kFinishedMarkerName;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    ::unlink(path.c_str());
}

bool WriteFinishedMarker(const std::string& folder, const FinishedMarker& marker) {
  // A path with a line break could not be read back as one line.
  if (marker.Database.find('\n') != std::string::npos) return false;
  std::string text = std::string(kFirstLine) + "\n" + kDatabaseField + marker.Database + "\n" +
                     kOptionsField + marker.Options + "\n";
  if (marker.Outputs)
    for (const FinishedOutput& output : *marker.Outputs) {
      if (output.Path.empty() || output.Path.find('\n') != std::string::npos) return false;
      text += kOutputField + std::to_string(output.Size) + " " + output.Path + "\n";
    }
  return sys::WriteDurableFile(folder + kFinishedMarkerName, text);
}

std::vector<FinishedOutput> ListFinishedOutputs(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<FinishedOutput> outputs;
  std::error_code error;
  const fs::path root(folder);
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == kFinishedMarkerName || name == kOwnerRecordName ||
        name == sys::FolderLock::kFileName)
      continue;
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error || !fs::is_regular_file(status) ||
        !IsWrittenOutputFile(AT_FDCWD, it->path().string()))
      continue;
    const std::string relative = it->path().lexically_relative(root).string();
    if (relative.size() >= std::string(sys::kPartialSuffix).size() &&
        relative.ends_with(sys::kPartialSuffix))
      continue;
    const std::uintmax_t size = it->file_size(status_error);
    if (!status_error) outputs.push_back({relative, size});
  }
  std::sort(outputs.begin(), outputs.end(),
            [](const FinishedOutput& a, const FinishedOutput& b) { return a.Path < b.Path; });
  return outputs;
}

std::string MissingOutput(const std::string& folder, const FinishedMarker& marker) {
  if (!marker.Outputs) return "the marker lists no output files";
  for (const FinishedOutput& output : *marker.Outputs) {
    struct stat st;
    const std::string path = folder + output.Path;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return output.Path + " is missing";
    if (static_cast<std::uint64_t>(st.st_size) != output.Size)
      return output.Path + " has " + std::to_string(st.st_size) + " bytes instead of " +
             std::to_string(output.Size);
  }
  return "";
}

}  // namespace engine
