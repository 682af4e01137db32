#include "pim/items_p.h"

#include "ln/ln.h"
#include "notes/rich_text_html.h"

namespace pim::detail {

std::string ItemText(const LNNote& note, const char* name) {
  LNItem item;
  if (note.GetItem(name, &item) != LNNOERROR) return {};
  return LNStringTranslate(LNText(item).GetText(";"));
}

std::string AttachmentNameList(const LNNote& note) {
  std::string names;
  if (!note.HasAttachments()) return names;
  LNAttachmentArray attachments;
  note.GetAttachments(&attachments);
  for (LNINT i = 0; i < attachments.GetCount(); ++i)
    names += LNStringTranslate(attachments[i].GetAttachmentName()) + ", ";
  return names;
}

std::string RichTextHtml(const LNDatabase& database, const LNNote& note, NOTEID note_id) {
  return notes::RenderRichTextAsHtml(database.GetDatabaseHandle(), note.GetNoteHandle(), note_id,
                                     notes::HtmlImageMode::kOmit)
      .Html;
}

}  // namespace pim::detail
