/*
 * Decides which output choices apply and writes only those into the conversion settings. Any other
 * choice falls back to the folder tree, vCard 3 and no combining.
 */
#include "ui/output_choice_rules.h"

namespace ui {

bool OutputChoiceRules::TreeEnabled() const {
  return !Classic && Mail == engine::AdvanceSettingRules::MailFiles::Mbox && !ToServer &&
         !CheckedFoldersOnly;
}

void OutputChoiceRules::Apply(app::ConversionSettings& settings) const {
  settings.Tree =
      TreeEnabled() && ThunderbirdTree ? app::OutputTree::Thunderbird : app::OutputTree::Folders;
  // For example, Vcard4 set in the classic layout still writes 3.
  settings.VcardVersion = VcardEnabled() && Vcard4 ? 4 : 3;
  settings.CombineFiles = CombineEnabled() && CombinePerFolder;
}

}  // namespace ui
