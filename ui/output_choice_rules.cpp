#include "ui/output_choice_rules.h"

namespace ui {

bool OutputChoiceRules::TreeEnabled() const {
  return !Classic && Mail == engine::AdvanceSettingRules::MailFiles::Mbox && !ToServer &&
         !CheckedFoldersOnly;
}

void OutputChoiceRules::Apply(app::CLotusNotesApp& settings) const {
  settings.Settings.Tree = TreeEnabled() && ThunderbirdTree ? app::OutputTree::Thunderbird : app::OutputTree::Folders;
  settings.Settings.VcardVersion = VcardEnabled() && Vcard4 ? 4 : 3;
}

}  // namespace ui
