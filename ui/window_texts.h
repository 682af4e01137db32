// The texts the windows show and log, one home for each so that the rules,
// the windows and the tests use the same words.
#pragma once

namespace ui {

// Main window: refusals while a task runs.
inline constexpr const char* kStopToAddMessage =
    "Please stop the running process to add file(s) in the list.";
inline constexpr const char* kStopToSearchMessage =
    "Please stop the running process to search nsf files";
inline constexpr const char* kStopToRemoveMessage =
    "Please stop the running process to remove file(s) from the list.";
inline constexpr const char* kWaitForProcessMessage = "Please wait for the running process.";

// Main window: the file list.
inline constexpr const char* kNotCorruptReminder =
    "Please make sure that nsf files are not corrupt.";
inline constexpr const char* kTotalNsfFilesLogLine = "Total number of nsf files:";
inline constexpr const char* kPleaseWaitStatus = "Please wait while process is running.";
inline constexpr const char* kFileNotValidSuffix = " Selected file is not valid.";
inline constexpr const char* kStartStatus = "Add NSF Files to continue the process.";
inline constexpr const char* kAddFilesStatus = "Add files to continue the process.";
inline constexpr const char* kAddNsfFilesStatus = "Add NSF files to continue the process.";
inline constexpr const char* kTotalFilesFormat = "Total number of files: [%d]";
inline constexpr const char* kSearchFolderCaption = "Select folder to search file(s)";
inline constexpr const char* kNsfFilter = "NSF File(s) (*.nsf);;DXL export(s) (*.dxl)";
// DXL exports in the list: imported into a store before the run.
inline constexpr const char* kImportingDxlPrefix = "Importing DXL export: ";
inline constexpr const char* kDxlNotImportedInfix = " cannot be imported: ";
inline constexpr const char* kAddFilesCaption = "Add NSF File(s)";
inline constexpr const char* kNothingToRemoveMessage =
    "No file(s) is present in the list to remove.";
inline constexpr const char* kNothingSelectedMessage = "No file(s) selected to remove.";
inline constexpr const char* kNothingToRemoveAllMessage =
    "No file is present in the list to remove";
inline constexpr const char* kAddFilesForPreviewMessage =
    "Please add nsf files to continue the conversion process.";
inline constexpr const char* kSelectFileForPreviewMessage =
    "Please select nsf file from list control to continue the process.";
inline constexpr const char* kPreviewSelectedSuffix =
    " file is selected to see the preview for file.";
inline constexpr const char* kAddFilesForExportMessage = "Please add nsf files to export";
inline constexpr const char* kPreviewWindowFailedMessage = "Lotus notes dialog cannot be created";
inline constexpr const char* kSearchFolderUnreadablePrefix = "Folder cannot be searched: ";

// Every window that ends the application.
inline constexpr const char* kCloseQuestion = "Do you want to Close Application ?";
inline constexpr const char* kClosedLogLine = "Application has been closed.";
inline constexpr const char* kLogFilePathPrefix = "Log file path: ";
inline constexpr const char* kStopQuestion = "Are you sure to stop the running process?";

// Progress window: how a run ended, in place of the run's own closing
// message, which says "Completed" however it ended.
inline constexpr const char* kRunClosingMessage = "Conversion from NSF to MBOX file Completed.";
inline constexpr const char* kRunEndedFirstMessage =
    "The run had already ended before the answer: nothing was stopped.";
inline constexpr const char* kRunEndedWithErrors =
    "Conversion from NSF to MBOX file ended with errors.";
inline constexpr const char* kSelectedExportStopped =
    "Stopped by the user: the checked folders were not all converted.";
inline constexpr const char* kOpenProblemsReportQuestion =
    "Do you want to open the problems report?";

// Preview window.
inline constexpr const char* kStopToContinueMessage =
    "Please stop the running process to continue the process.";
inline constexpr const char* kProgressWindowFailedMessage = "Migration dialog cannot be created";
inline constexpr const char* kProcessingMailData = "Processing Mail Data";
inline constexpr const char* kFillingListControl = "Filling in List Control";
inline constexpr const char* kScanningCompleted = "Scanning completed.";
inline constexpr const char* kClickExportStatus = "Click Export to continue the process.";

}  // namespace ui
