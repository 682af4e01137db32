// The choices a conversion job reads, taken from the application object
// once when the job starts. Readers and writers receive this value and
// nothing else of the application, so a window may change its dialogs'
// settings while a job runs without touching what the job sees.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/ole_date_time.h"
#include "sys/code_page.h"


namespace app {

// How the output files are laid out. Standard follows the mail, iCalendar
// and vCard standards so every common program reads them; Classic keeps
// the bytes of the original program, for anyone who needs identical files.
enum class OutputLayout { Standard, Classic };

struct ConversionSettings {
  // Only documents created in one of these ranges are written; none means
  // every document.
  std::vector<DateRange> DateRanges;

  // Notes names to addresses: off, by SMTP pattern, or by the CSV map.
  std::uint8_t TranslateAddresses = 0;
  std::uint8_t UseSmtpPattern = 0;
  std::int32_t SmtpPatternIndex = 0;
  std::string SmtpDomain;
  std::uint8_t UseCsvAddressMap = 0;
  std::map<std::string, std::string> CsvAddressMap;

  // System folders renamed in the output, when enabled.
  std::uint8_t FolderMappingEnabled = 0;
  std::map<std::string, std::string> FolderNameMap;

  std::int32_t ExportAllView = 1;
  std::int32_t RemoveEncryption = 0;
  std::int32_t SaveDocLink = 0;
  std::int32_t SaveInternetHeader = 0;

  // 1: mail and tasks into the folder's MBOX file; 0: one .eml file each.
  std::uint8_t MboxMode = 1;

  // The layout of MBOX, EML, iCalendar and vCard files.
  app::OutputLayout OutputLayout = app::OutputLayout::Standard;

  // The ANSI code page of calendar and contact values, NDL files and the
  // MBOX separator date.
  sys::CodePage AnsiCodePage{sys::CodePage::kDefaultName};

  // A run over all files skips a database whose output folder holds the
  // finished-marker of the same database converted with the same output
  // options (the command line's --resume). Not an output option itself.
  bool SkipFinishedDatabases = false;
};

}  // namespace app
