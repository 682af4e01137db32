#include "engine/advance_setting_rules.h"

#include <iterator>

#include "notes/csv_address_map.h"
#include "notes/setting_rules.h"

namespace engine {

void AdvanceSettingRules::ShowMessage(const std::string& text) {
  prompter_.ShowMessage(text, app::kProductTitle, sys::PromptIcon::Information);
}

void AdvanceSettingRules::Open() {
  ExcludeAllFolder = RemoveEncryption = SaveDocLink = SaveInternetHeader = false;
  ClassicLayout = false;
  Mail = MailFiles::Mbox;
  Translate = FolderMapping = false;
  SmtpManually = true;
  FormatIndex = 0;
  Domain.clear();
  CsvPath.clear();
  FolderIndex = 0;
  NewFolderName.clear();
  app_.ResetAdvancedSettings();
}

void AdvanceSettingRules::BrowseCsv() {
  CsvPath = chooser_.OpenFile("Select CSV File", "").value_or("");
}

void AdvanceSettingRules::ChooseFolder(int index) {
  FolderIndex = index;
  NewFolderName.clear();
  if (index < 0 || index >= static_cast<int>(std::size(app::kSystemFolderNames))) return;
  auto it = app_.FolderNameMap.find(app::kSystemFolderNames[index]);
  if (it != app_.FolderNameMap.end()) NewFolderName = it->second;
}

void AdvanceSettingRules::SaveFolderName() {
  if (FolderIndex < 0 || FolderIndex >= static_cast<int>(std::size(app::kSystemFolderNames)))
    return;
  if (auto error = notes::FolderNameError(NewFolderName)) return ShowMessage(*error);
  app_.FolderNameMap[app::kSystemFolderNames[FolderIndex]] = NewFolderName;
  ShowMessage(std::string(notes::kFolderMappingSavedMessage));
}

bool AdvanceSettingRules::Ok() {
  if (app_.PreviewMode == 0) app_.ExportAllView = ExcludeAllFolder ? 0 : 1;
  app_.RemoveEncryption = RemoveEncryption ? 1 : 0;
  app_.SaveDocLink = SaveDocLink ? 1 : 0;
  app_.SaveInternetHeader = SaveInternetHeader ? 1 : 0;
  app_.OutputLayout = ClassicLayout ? app::OutputLayout::Classic : app::OutputLayout::Standard;
  app_.MboxMode = Mail == MailFiles::Eml ? 0 : 1;
  app_.MailDestination =
      Mail == MailFiles::Maildir ? app::MailDestinationKind::Maildir : app::MailDestinationKind::Files;
  if (Translate) {
    app_.TranslateAddresses = 1;
    if (SmtpManually) {
      if (auto error = notes::SmtpDomainError(Domain)) {
        ShowMessage(*error);
        return false;
      }
      app_.SmtpPatternIndex = FormatIndex;
      app_.UseSmtpPattern = 1;
      app_.SmtpDomain = Domain;
    } else {
      std::string message = notes::LoadCsvAddressMap(CsvPath, app_);
      if (!message.empty()) {
        ShowMessage(message);
        return false;
      }
    }
  }
  if (FolderMapping) {
    if (auto error = notes::FolderMappingError(app_.FolderNameMap)) {
      ShowMessage(*error);
      return false;
    }
    app_.FolderMappingEnabled = 1;
  }
  return true;
}

}  // namespace engine
