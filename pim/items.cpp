/*
 * Renders a note's rich text to HTML with pictures omitted, returning only the HTML text of the
 * result.
 */
#include "pim/items_p.h"

#include "notes/rich_text_html.h"

namespace pim::detail {

std::string RichTextHtml(const LNDatabase& database, const LNNote& note, NOTEID note_id) {
  return notes::RenderRichTextAsHtml(database.GetDatabaseHandle(), note.GetNoteHandle(), note_id,
                                     notes::HtmlImageMode::kOmit)
      .Html;
}

}  // namespace pim::detail
