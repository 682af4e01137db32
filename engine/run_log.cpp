#include "engine/run_log.h"

#include <cerrno>
#include <cstdio>

#include "sys/desktop_folder.h"

namespace engine {

namespace {
// How many runs one second may start, each with its own log.
constexpr int kMaxLogsPerSecond = 1000;
}  // namespace

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string RunLog::TimeText(const std::tm& t, const char* date_time_separator) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d-%d-%d%s%d-%d-%d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, date_time_separator, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

bool RunLog::OpenRunLog() { return OpenRunLog(LocalTimeNow()); }

bool RunLog::OpenRunLog(const std::tm& local_start) {
  std::string folder = app_.LogFolder.empty() ? sys::DesktopFolder() : app_.LogFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string time_text = TimeText(local_start);
  // A run started in the same second as another gets a log of its own.
  const std::string base = folder + "Pellitrane_log_" + time_text;
  app_.LogWriteFailed = false;
  for (int n = 1;; ++n) {
    app_.LogFilePath = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".txt";
    if (app_.LogFile.Create(app_.LogFilePath)) break;
    if (errno != EEXIST || n == kMaxLogsPerSecond) return false;
  }
  Write("\r\n" + std::string(80, '*') + "\r\n");
  Write("Start Processing Time:\t");
  Write(time_text);
  Write("\r\n");
  return true;
}

void RunLog::Write(std::string_view text) {
  if (app_.LogFile.IsOpen() && !app_.LogFile.Write(text)) app_.LogWriteFailed = true;
}

void RunLog::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void RunLog::AddEvent(const std::string& text) {
  if (app_.ProgressWindow) app_.ProgressWindow->AddEvent(text);
}

void RunLog::WriteLineAndEvent(const std::string& text) {
  WriteLine(text);
  AddEvent(text);
}

void RunLog::CountWarning() {
  ++app_.TotalWarnings;
  if (app_.CountErrors == 1) ++app_.DatabaseWarnings;
}

void RunLog::CountError() {
  ++app_.TotalErrors;
  if (app_.CountErrors == 1) ++app_.DatabaseErrors;
}

}  // namespace engine
