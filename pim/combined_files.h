// One folder's calendar entries as one iCalendar file and its cards as one
// vCard file, for calendar and contact programs that import one file at a
// time: one VCALENDAR holding every VEVENT, and the cards (contacts and
// group cards) one after another. Each UID is in a file once: an entry the
// folder lists again is written once. The files are written as the entries
// come, under their partial names until the folder ends, so a folder of
// large attachments is never held in memory: only a hash of each entry is
// kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/conversion_settings.h"
#include "app/log_writer.h"
#include "pim/calendar_record.h"
#include "pim/contact_record.h"
#include "sys/whole_file.h"

namespace pim {

class CombinedFiles {
 public:
  // The files of the folder at `folder_path` (ending in "/"): NAME.ics and
  // NAME.vcf, NAME the folder's own name.
  explicit CombinedFiles(std::string folder_path);

  // Add an entry, a contact's card or a group's card, with the writer's
  // log lines. An entry whose UID the file holds already is not added
  // again: with the same bytes it is written once and true, with other
  // bytes "WARNING:Another entry with the UID <uid> is in <file>; this one
  // is not written" is logged, one warning counted and false returned.
  bool AddCalendarEntry(const CalendarRecord& record, const app::ConversionSettings& settings,
                        app::LogWriter& log);
  bool AddContact(const ContactRecord& record, const app::ConversionSettings& settings,
                  app::LogWriter& log);
  bool AddGroupCard(const ContactRecord& record, const app::ConversionSettings& settings,
                    app::LogWriter& log);

  // Finishes the files that got entries, each with the line "Combined
  // file: <name> holds N entries". A file that cannot be written gets
  // "ERROR:<name> cannot be written: its N entries are not dumped" and
  // one error; false then.
  bool Write(const app::ConversionSettings& settings, app::LogWriter& log);

  std::string CalendarPath() const;
  std::string CardsPath() const;

 private:
  // One file being written, its count of entries and a hash of each UID's
  // bytes.
  struct Entries {
    sys::OutputFile File;
    std::size_t Count = 0;
    std::unordered_map<std::string, std::size_t> Hashes;
  };
  bool Add(Entries& entries, const std::string& uid, const std::string& bytes,
           const std::string& path, std::string_view start, app::LogWriter& log);
  bool FinishFile(Entries& entries, const std::string& path, std::string_view end,
                  app::LogWriter& log);

  std::string folder_path_;
  std::string name_;
  Entries calendar_;
  Entries cards_;
};

}  // namespace pim
