/*
 * Applies the advanced settings dialog's choices to the application's settings without any window.
 * Open resets the fields and the application's advanced settings; the folder list, Save and Browse
 * edit the fields and the folder name map; Ok validates address translation and folder mapping and
 * writes the fields into app_.Settings, showing the first refusal through the prompter.
 */
#include "engine/advance_setting_rules.h"

#include <iterator>

#include "notes/csv_address_map.h"
#include "notes/setting_rules.h"

namespace engine {

// Every message shown by these rules goes through the prompter with the product title and an
// information icon.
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
  // A cancelled chooser gives no value, which clears the field rather than keeping the previous
  // path.
  CsvPath = chooser_.OpenFile("Select CSV File", "").value_or("");
}

void AdvanceSettingRules::ChooseFolder(int index) {
  FolderIndex = index;
  NewFolderName.clear();
  // An index outside the system folder list, such as -1 for no choice, leaves the name field
  // empty.
  if (index < 0 || index >= static_cast<int>(std::size(app::kSystemFolderNames))) return;
  auto it = app_.Settings.FolderNameMap.find(app::kSystemFolderNames[index]);
  if (it != app_.Settings.FolderNameMap.end()) NewFolderName = it->second;
}

void AdvanceSettingRules::SaveFolderName() {
  if (FolderIndex < 0 || FolderIndex >= static_cast<int>(std::size(app::kSystemFolderNames)))
    return;
  // An invalid name is shown and nothing is stored in the map.
  if (auto error = notes::FolderNameError(NewFolderName)) return ShowMessage(*error);
  app_.Settings.FolderNameMap[app::kSystemFolderNames[FolderIndex]] = NewFolderName;
  ShowMessage(std::string(notes::kFolderMappingSavedMessage));
}

bool AdvanceSettingRules::Ok() {
  // Written only when PreviewMode is 0; the setting is the inverse of the box, so excluding the
  // "All" folder stores 0.
  if (app_.PreviewMode == 0) app_.Settings.ExportAllView = ExcludeAllFolder ? 0 : 1;
  app_.Settings.RemoveEncryption = RemoveEncryption ? 1 : 0;
  app_.Settings.SaveDocLink = SaveDocLink ? 1 : 0;
  app_.Settings.SaveInternetHeader = SaveInternetHeader ? 1 : 0;
  app_.Settings.OutputLayout =
      ClassicLayout ? app::OutputLayout::Classic : app::OutputLayout::Standard;
  // Maildir counts as MBOX mode here and differs only in the destination: Eml gives mode 0 with
  // Files, Mbox gives 1 with Files, Maildir gives 1 with Maildir.
  app_.Settings.MboxMode = Mail == MailFiles::Eml ? 0 : 1;
  app_.Settings.MailDestination = Mail == MailFiles::Maildir ? app::MailDestinationKind::Maildir
                                                             : app::MailDestinationKind::Files;
  if (Translate) {
    // Settings written above this point stay written when a later check makes Ok return false.
    app_.Settings.TranslateAddresses = 1;
    if (SmtpManually) {
      if (auto error = notes::SmtpDomainError(Domain)) {
        ShowMessage(*error);
        return false;
      }
      app_.Settings.SmtpPatternIndex = FormatIndex;
      app_.Settings.UseSmtpPattern = 1;
      app_.Settings.SmtpDomain = Domain;
    } else {
      // An empty message means the CSV map was loaded into the settings.
      std::string message = notes::LoadCsvAddressMap(CsvPath, app_.Settings);
      if (!message.empty()) {
        ShowMessage(message);
        return false;
      }
    }
  }
  if (FolderMapping) {
    // The whole folder name map is checked, not just the folder chosen in the list.
    if (auto error = notes::FolderMappingError(app_.Settings.FolderNameMap)) {
      ShowMessage(*error);
      return false;
    }
    app_.Settings.FolderMappingEnabled = 1;
  }
  return true;
}

}  // namespace engine
