// The output choices of the advanced settings that the command line gives
// as --tree, --vcard and --combine, with the command line's rules for when
// they apply: the Thunderbird tree only for MBOX files of the standard
// layout written as whole databases to a folder, the vCard version and one
// calendar and contacts file per folder only in the standard layout. A
// choice that does not apply is greyed out and not written into the
// settings.
#pragma once

#include "app/conversion_settings.h"
#include "engine/advance_setting_rules.h"

namespace ui {

struct OutputChoiceRules {
  // The other choices the rules depend on.
  bool Classic = false;
  engine::AdvanceSettingRules::MailFiles Mail = engine::AdvanceSettingRules::MailFiles::Mbox;
  // Mails go to an IMAP server (chosen in the export options).
  bool ToServer = false;
  // The preview's export writes only the checked folders.
  bool CheckedFoldersOnly = false;

  // The user's choices.
  bool ThunderbirdTree = false;
  bool Vcard4 = false;
  bool CombinePerFolder = false;

  // A server takes mail as it comes: no MBOX, EML or Maildir choice.
  bool MailFilesEnabled() const { return !ToServer; }
  bool TreeEnabled() const;
  bool VcardEnabled() const { return !Classic; }
  bool CombineEnabled() const { return !Classic; }

  // Writes the tree, vCard version and file per folder into the settings; a choice that
  // does not apply writes the default.
  void Apply(app::ConversionSettings& settings) const;
};

}  // namespace ui
