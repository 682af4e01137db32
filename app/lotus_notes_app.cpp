#include "app/lotus_notes_app.h"

#include <filesystem>

namespace app {

// Every member starts from its default; the folder map gets its nine keys
// when the advanced settings open.
CLotusNotesApp::CLotusNotesApp() : AnsiCodePage(sys::CodePage::kDefaultName) {}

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
  TranslateAddresses = 0;
  UseSmtpPattern = 0;
  SmtpPatternIndex = 0;
  SmtpDomain.clear();
  UseCsvAddressMap = 0;
  FolderMappingEnabled = 0;
  CsvAddressMap.clear();
  FolderNameMap.clear();
  for (const char* name : kSystemFolderNames) FolderNameMap[name] = "";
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

ConversionSettings CLotusNotesApp::Snapshot() {
  ConversionSettings settings;
  settings.DateRanges = DateRanges;
  settings.TranslateAddresses = TranslateAddresses;
  settings.UseSmtpPattern = UseSmtpPattern;
  settings.SmtpPatternIndex = SmtpPatternIndex;
  settings.SmtpDomain = SmtpDomain;
  settings.UseCsvAddressMap = UseCsvAddressMap;
  settings.CsvAddressMap = CsvAddressMap;
  settings.FolderMappingEnabled = FolderMappingEnabled;
  settings.FolderNameMap = FolderNameMap;
  settings.ExportAllView = ExportAllView;
  settings.RemoveEncryption = RemoveEncryption;
  settings.SaveDocLink = SaveDocLink;
  settings.SaveInternetHeader = SaveInternetHeader;
  settings.MboxMode = MboxMode;
  settings.OutputLayout = OutputLayout;
  settings.MailDestination = MailDestination;
  settings.MailServer = MailServer;
  settings.Tree = Tree;
  settings.VcardVersion = VcardVersion;
  settings.AnsiCodePage = AnsiCodePage;
  settings.SkipFinishedDatabases = SkipFinishedDatabases;
  return settings;
}

CLotusNotesApp& TheApp() {
  static CLotusNotesApp instance;
  return instance;
}

}  // namespace app
