// What the advanced settings dialog does, without the dialog: which
// controls are enabled, what Save stores for a folder, and what OK checks
// and writes into the settings. Opening starts address translation and
// folder mapping over, whether the dialog then ends with OK or Cancel.
#pragma once

#include <string>

#include "app/lotus_notes_app.h"
#include "sys/file_chooser.h"
#include "sys/prompter.h"

namespace engine {

class AdvanceSettingRules {
 public:
  AdvanceSettingRules(app::CLotusNotesApp& app, sys::Prompter& prompter, sys::FileChooser& chooser)
      : app_(app), prompter_(prompter), chooser_(chooser) {}

  // Opening: every box unchecked, "Set SMTP Manually" chosen, the first
  // format and "Inbox" chosen, the address and folder settings reset.
  void Open();

  // The group headings and the radio buttons.
  void SetTranslate(bool on) { Translate = on; }
  void ChooseSmtpManually() { SmtpManually = true; }
  void ChooseCsvFile() { SmtpManually = false; }
  void SetFolderMapping(bool on) { FolderMapping = on; }
  // "...": the chosen file replaces the CSV field; empty when cancelled.
  void BrowseCsv();
  // A folder chosen in the list: the field shows its saved new name.
  void ChooseFolder(int index);
  // Save: stores the field as the chosen folder's new name.
  void SaveFolderName();
  // True when the dialog may close with OK; otherwise the reason was shown.
  bool Ok();

  // What the dialog shows and the user edits.
  bool ExcludeAllFolder = false;
  bool RemoveEncryption = false;
  bool SaveDocLink = false;
  bool SaveInternetHeader = false;
  // "Classic file layout": the original program's bytes instead of files
  // that follow the standards.
  bool ClassicLayout = false;
  // Where a folder's mails go: its MBOX file, one EML file each, or a
  // Maildir++ tree per database.
  enum class MailFiles { Mbox, Eml, Maildir };
  MailFiles Mail = MailFiles::Mbox;
  bool Translate = false;
  bool SmtpManually = true;
  int FormatIndex = 0;
  std::string Domain;
  std::string CsvPath;
  bool FolderMapping = false;
  int FolderIndex = 0;  // -1 when no folder is chosen
  std::string NewFolderName;

  // Enabling rules.
  bool ExcludeAllFolderEnabled() const { return app_.PreviewMode != 1; }
  bool RadiosEnabled() const { return Translate; }
  bool SmtpControlsEnabled() const { return Translate && SmtpManually; }
  bool CsvControlsEnabled() const { return Translate && !SmtpManually; }
  bool FolderControlsEnabled() const { return FolderMapping; }

 private:
  void ShowMessage(const std::string& text);

  app::CLotusNotesApp& app_;
  sys::Prompter& prompter_;
  sys::FileChooser& chooser_;
};

}  // namespace engine
