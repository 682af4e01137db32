// The choices of the export options: destination folder and date ranges,
// with the rules and messages that the dialog and the command line share.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "app/ole_date_time.h"

namespace engine {

// The predefined periods, in list order.
inline constexpr const char* kPredefinedPeriods[] = {
    "All Time",           "Last 1 week Items",  "Last 2 week Items",  "Last 3 week Items",
    "Last 3 month Items", "Last 6 month Items", "Last 9 month Items", "Last 1 Year Items",
    "Last 2 Year Items",  "Last 3 Year Items"};
inline constexpr int kPredefinedPeriodCount = 10;

inline constexpr const char* kInvalidDestinationMessage =
    "Please select valid folder path to save the converted files.";
// Followed by the folder's path.
inline constexpr const char* kUnwritableDestinationPrefix =
    "No file can be written in the destination folder: ";
inline constexpr const char* kNoDateRangeMessage = "Please add at least one date range for saving.";
inline constexpr const char* kEndBeforeStartMessage = "End date should be greater than Start date";

// The range of predefined period `index` (1 to 9) as seen at local time
// `now`; nothing for 0 ("All Time") or an index out of range.
std::optional<app::DateRange> PredefinedPeriodRange(int index, const std::tm& now);

// Checks the destination text. On success returns "" and sets
// `destination` to the folder with a trailing "/"; otherwise returns the
// message to show. A path that does not exist, that is not a folder, or
// in which no file can be created (read-only, full, not ours) is refused.
std::string ValidateDestination(const std::string& text, std::string& destination);

}  // namespace engine
