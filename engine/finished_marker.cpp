#include "engine/finished_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "sys/whole_file.h"

namespace engine {

namespace {

constexpr const char* kFirstLine = "Pellitrane finished-marker 1";
constexpr const char* kDatabaseField = "Database: ";
constexpr const char* kOptionsField = "Options: ";
// A marker is a few lines; anything larger is not one.
constexpr std::uint64_t kMaxMarkerBytes = 64 * 1024;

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
  if (s.MailDestination == app::MailDestinationKind::Imap)
    Put(text, "imap " + s.MailServer.User + "@" + s.MailServer.Host + ":" +
                  std::to_string(s.MailServer.Port) + "/" + s.MailServer.Prefix);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(text)));
  return hex;
}

std::optional<FinishedMarker> ReadFinishedMarker(const std::string& folder) {
  const std::string path = folder + kFinishedMarkerName;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes;
  if (!sys::ReadWholeFile(path, kMaxMarkerBytes, bytes)) return std::nullopt;
  std::istringstream lines(bytes);
  std::string line;
  if (!std::getline(lines, line) || line != kFirstLine) return std::nullopt;
  FinishedMarker marker;
  bool has_database = false, has_options = false;
  while (std::getline(lines, line)) {
    if (line.rfind(kDatabaseField, 0) == 0) {
      marker.Database = line.substr(std::string(kDatabaseField).size());
      has_database = true;
    } else if (line.rfind(kOptionsField, 0) == 0) {
      marker.Options = line.substr(std::string(kOptionsField).size());
      has_options = true;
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
  return sys::WriteWholeFile(folder + kFinishedMarkerName,
                             std::string(kFirstLine) + "\n" + kDatabaseField + marker.Database +
                                 "\n" + kOptionsField + marker.Options + "\n");
}

}  // namespace engine
