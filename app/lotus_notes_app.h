// The application object: every conversion setting and the run state that
// the windows, the command line and the worker threads share. There is one
// instance for the life of the process, reached through TheApp().
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_settings.h"
#include "app/ole_date_time.h"
#include "app/problems_report.h"
#include "sys/code_page.h"
#include "sys/event_sink.h"
#include "sys/temp_folder.h"
#include "sys/utf16_file.h"

namespace app {

// Caption of every message box and window.
inline constexpr const char* kProductTitle = "Pellitrane NSF Converter";

// The message a second windowed instance shows before it ends.
inline constexpr const char* kAnotherInstanceMessage =
    "Another instance of application is already running";

// The system folders whose output names the user may change.
inline constexpr const char* kSystemFolderNames[] = {"Inbox",    "Drafts",      "Sent Items",
                                                     "Trash",    "Junk E-mail", "Tasks",
                                                     "Contacts", "Calendar",    "Journal"};

// The address patterns of the SMTP translation, by SmtpPatternIndex.
inline constexpr const char* kSmtpPatterns[] = {
    "Firstname@domainname",          "Lastname@domainname",    "Firstname.Lastname@domainname",
    "Lastname.Firstname@domainname", "FI.Lastname@domainname", "Lastname.FI@domainname",
    "Firstname.LI@domainname",       "LI.Firstname@domainname"};

class CLotusNotesApp {
 public:
  CLotusNotesApp();
  CLotusNotesApp(const CLotusNotesApp&) = delete;
  CLotusNotesApp& operator=(const CLotusNotesApp&) = delete;

  // The conversion settings as the windows and the command line set them;
  // a job takes a copy when it starts (Snapshot).
  ConversionSettings Settings;
  std::uint8_t PreviewMode = 0;
  std::atomic<std::uint8_t> ConversionActive{1};
  sys::Utf16LeFile LogFile;
  // The run's counters: the worker adds to them while a window reads them.
  std::atomic<std::uint64_t> TotalWarnings{0};
  std::atomic<std::uint64_t> TotalErrors{0};
  std::atomic<std::uint8_t> CountErrors{0};
  std::atomic<std::uint64_t> DatabaseWarnings{0};
  std::atomic<std::uint64_t> DatabaseErrors{0};
  // What became of the documents of the run: written, left out by the date
  // filter, and not written because of a warning or error.
  std::atomic<std::uint64_t> DocumentsWritten{0};
  // People without a known Internet address that the standard layout gave
  // an address in the ".invalid" domain, counted once per database.
  std::atomic<std::uint64_t> PlaceholderAddresses{0};
  std::atomic<std::uint64_t> DocumentsFilteredOut{0};
  std::atomic<std::uint64_t> DocumentsFailed{0};
  std::string DestinationFolder;
  std::atomic<std::int32_t> TaskRunning{0};
  std::string LogFilePath;

  // Where the run log goes; empty means the desktop folder.
  std::string LogFolder;
  // The run's problems report, beside the run log.
  ProblemsReport Problems;
  // Set when a write to the run log did not reach the file (a full disk).
  std::atomic<bool> LogWriteFailed{false};

  // The private temporary folder, created on first use and removed when the
  // application object goes away.
  sys::TempFolder& Temp();
  // Removes the private temporary folder's files now, for a process that is
  // about to end without running destructors.
  void RemoveTempFiles();

  // What opening the advanced settings does before it shows: address
  // translation and folder mapping start over; the three check-box options
  // and ExportAllView keep their values.
  void ResetAdvancedSettings();

  // Clears the warning and error counters and CountErrors (start of a job).
  void ResetRunCounters();

  // True, and the run may go on again, when a stop was asked for since the
  // last test: ConversionActive goes from 0 back to 1 in one step.
  bool ConsumeStop();

  // The settings a job reads, as they stand now.
  ConversionSettings Snapshot() const { return Settings; }

 private:
  std::unique_ptr<sys::TempFolder> temp_;
};

// The one application object of the process.
CLotusNotesApp& TheApp();

}  // namespace app
