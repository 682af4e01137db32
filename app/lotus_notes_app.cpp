#include "app/lotus_notes_app.h"

#include <filesystem>

namespace app {

// Every member starts from its default; the folder map gets its nine keys
// when the advanced settings open.
CLotusNotesApp::CLotusNotesApp() = default;

sys::TempFolder& CLotusNotesApp::Temp() {
  if (!temp_) temp_ = std::make_unique<sys::TempFolder>();
  return *temp_;
}

void CLotusNotesApp::RemoveTempFiles() {
  if (!temp_) return;
  std::error_code ignored;
  std::filesystem::remove_all(temp_->Path(), ignored);
}

void CLotusNotesApp::ResetAdvancedSettings() {
  Settings.TranslateAddresses = 0;
  Settings.UseSmtpPattern = 0;
  Settings.SmtpPatternIndex = 0;
  Settings.SmtpDomain.clear();
  Settings.UseCsvAddressMap = 0;
  Settings.FolderMappingEnabled = 0;
  Settings.CsvAddressMap.clear();
  Settings.FolderNameMap.clear();
  for (const char* name : kSystemFolderNames) Settings.FolderNameMap[name] = "";
}

void CLotusNotesApp::ResetRunCounters() {
  TotalWarnings = 0;
  TotalErrors = 0;
  DatabaseWarnings = 0;
  DatabaseErrors = 0;
  CountErrors = 0;
  DocumentsWritten = 0;
  PlaceholderAddresses = 0;
  DocumentsFilteredOut = 0;
  DocumentsFailed = 0;
}

bool CLotusNotesApp::ConsumeStop() {
  std::uint8_t stopped = 0;
  return ConversionActive.compare_exchange_strong(stopped, 1);
}

CLotusNotesApp& TheApp() {
  static CLotusNotesApp instance;
  return instance;
}

}  // namespace app
