#include "pim/combined_files.h"

#include <functional>
#include <string_view>

#include "pim/ics_writer.h"
#include "pim/vcard_writer.h"
#include "pim/writer_support_p.h"

namespace pim {
namespace {

// The last name of a folder path ending in "/".
std::string FolderName(const std::string& folder_path) {
  std::string_view path(folder_path);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

CombinedFiles::CombinedFiles(std::string folder_path)
    : folder_path_(std::move(folder_path)), name_(FolderName(folder_path_)) {
  if (name_.empty()) name_ = "Entries";
}

std::string CombinedFiles::CalendarPath() const { return folder_path_ + name_ + ".ics"; }
std::string CombinedFiles::CardsPath() const { return folder_path_ + name_ + ".vcf"; }

bool CombinedFiles::Add(Entries& entries, const std::string& uid, std::string bytes, const std::string& path,
                        app::LogWriter& log) {
  const std::size_t hash = std::hash<std::string>{}(bytes);
  // An entry without a UID cannot be a repeat that readers would merge.
  const auto [at, added] = uid.empty() ? std::pair{entries.Hashes.end(), true} : entries.Hashes.emplace(uid, hash);
  if (added) {
    entries.Bytes += bytes;
    ++entries.Count;
    return true;
  }
  if (at->second == hash) {
    log.Write("Written once: the entry with the UID " + app::LogSafe(uid) + " is in " +
              app::LogSafe(FileName(path)) + " already\r\n");
    return true;
  }
  log.Write("WARNING:Another entry with the UID " + app::LogSafe(uid) + " is in " + app::LogSafe(FileName(path)) +
            "; this one is not written\r\n");
  log.CountWarning();
  return false;
}

bool CombinedFiles::AddCalendarEntry(const CalendarRecord& record, const app::ConversionSettings& settings,
                                     app::LogWriter& log) {
  std::string bytes;
  WriteCalendarEvent(record, settings, log, bytes);
  return Add(calendar_, CalendarUid(record), std::move(bytes), CalendarPath(), log);
}

bool CombinedFiles::AddContact(const ContactRecord& record, const app::ConversionSettings& settings,
                               app::LogWriter& log) {
  std::string bytes;
  WriteContactBytes(record, settings, log, bytes);
  return Add(cards_, record.Unid, std::move(bytes), CardsPath(), log);
}

bool CombinedFiles::AddGroupCard(const ContactRecord& record, const app::ConversionSettings& settings,
                                 app::LogWriter& log) {
  std::string bytes;
  WriteGroupCardBytes(record, CardVersion(settings), bytes);
  return Add(cards_, record.Unid, std::move(bytes), CardsPath(), log);
}

bool CombinedFiles::WriteFile(const Entries& entries, const std::string& path, const std::string& start,
                              const std::string& end, app::LogWriter& log) {
  if (entries.Count == 0) return true;
  const std::string count = std::to_string(entries.Count);
  const std::string failure = "ERROR:" + app::LogSafe(FileName(path)) + " cannot be written: its " + count +
                              " entries are not dumped\r\n";
  if (!detail::WriteOutputFile(path, log, failure, [&](std::string& bytes) { bytes = start + entries.Bytes + end; }))
    return false;
  log.Write("Combined file: " + app::LogSafe(FileName(path)) + " holds " + count + " entries\r\n");
  return true;
}

bool CombinedFiles::Write(const app::ConversionSettings& settings, app::LogWriter& log) {
  std::string start, end;
  WriteCalendarStart(settings, start);
  WriteCalendarEnd(settings, end);
  const bool calendar = WriteFile(calendar_, CalendarPath(), start, end, log);
  const bool cards = WriteFile(cards_, CardsPath(), "", "", log);
  return calendar && cards;
}

}  // namespace pim
