/*
 * Streams one folder's calendar entries and cards into two files. Each file is made with its first
 * entry and finished by Write. Add keeps a hash of each UID's bytes, so a repeated UID is written
 * once and one with other bytes is refused.
 */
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

// With no "/", rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

CombinedFiles::CombinedFiles(std::string folder_path)
    : folder_path_(std::move(folder_path)), name_(FolderName(folder_path_)) {
  if (name_.empty()) name_ = "Entries";
}

std::string CombinedFiles::CalendarPath() const { return folder_path_ + name_ + ".ics"; }
std::string CombinedFiles::CardsPath() const { return folder_path_ + name_ + ".vcf"; }

bool CombinedFiles::Add(Entries& entries, const std::string& uid, const std::string& bytes,
                        const std::string& path, std::string_view start, app::LogWriter& log) {
  const std::size_t hash = std::hash<std::string>{}(bytes);
  // An entry without a UID cannot be a repeat that readers would merge.
  const auto [at, added] =
      uid.empty() ? std::pair{entries.Hashes.end(), true} : entries.Hashes.emplace(uid, hash);
  if (added) {
    // The file is made with its first entry, so a folder without any
    // leaves none. A file that could not be made or written takes no more
    // bytes and fails to finish, with the folder's count of entries.
    if (entries.Count++ == 0 && entries.File.Create(path)) entries.File.Write(start);
    entries.File.Write(bytes);
    return true;
  }
  if (at->second == hash) {
    log.Write("Written once: the entry with the UID " + app::LogSafe(uid) + " is in " +
              app::LogSafe(FileName(path)) + " already\r\n");
    return true;
  }
  log.Write("WARNING:Another entry with the UID " + app::LogSafe(uid) + " is in " +
            app::LogSafe(FileName(path)) + "; this one is not written\r\n");
  log.CountWarning();
  return false;
}

bool CombinedFiles::AddCalendarEntry(const CalendarRecord& record,
                                     const app::ConversionSettings& settings, app::LogWriter& log) {
  std::string bytes;
  WriteCalendarEvent(record, settings, log, bytes);
  std::string start;
  // The start text is built only while the file has no entry; Add writes it once, when the count
  // goes from 0 to 1.
  if (calendar_.Count == 0) WriteCalendarStart(settings, start);
  return Add(calendar_, CalendarUid(record), bytes, CalendarPath(), start, log);
}

bool CombinedFiles::AddContact(const ContactRecord& record, const app::ConversionSettings& settings,
                               app::LogWriter& log) {
  std::string bytes;
  WriteContactBytes(record, settings, log, bytes);
  // Cards use the document's universal ID as their UID and have no start or end text.
  return Add(cards_, record.Unid, bytes, CardsPath(), "", log);
}

bool CombinedFiles::AddGroupCard(const ContactRecord& record,
                                 const app::ConversionSettings& settings, app::LogWriter& log) {
  std::string bytes;
  WriteGroupCardBytes(record, CardVersion(settings), bytes);
  return Add(cards_, record.Unid, bytes, CardsPath(), "", log);
}

bool CombinedFiles::FinishFile(Entries& entries, const std::string& path, std::string_view end,
                               app::LogWriter& log) {
  // A file that never got an entry was never made, so there is nothing to finish and no log line.
  if (entries.Count == 0) return true;
  const std::string count = std::to_string(entries.Count);
  if (!entries.File.Finish(end)) {
    detail::LogOutputFailure(log, "ERROR:" + app::LogSafe(FileName(path)) +
                                      " cannot be written: its " + count +
                                      " entries are not dumped\r\n");
    return false;
  }
  log.Write("Combined file: " + app::LogSafe(FileName(path)) + " holds " + count + " entries\r\n");
  return true;
}

bool CombinedFiles::Write(const app::ConversionSettings& settings, app::LogWriter& log) {
  std::string end;
  WriteCalendarEnd(settings, end);
  // Both files are finished before the results are combined, so a calendar failure does not skip
  // the cards.
  const bool calendar = FinishFile(calendar_, CalendarPath(), end, log);
  const bool cards = FinishFile(cards_, CardsPath(), "", log);
  return calendar && cards;
}

}  // namespace pim
