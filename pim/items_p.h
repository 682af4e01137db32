// Reading item values the way the calendar and contact readers do.
#pragma once

#include <string>

#include "app/lotus_notes_app.h"
#include "ln/ln_database.h"
#include "ln/ln_note.h"

namespace pim::detail {

// The texts of item `name` joined by ";" as UTF-8; "" when the note has no
// such item or it is not text.
std::string ItemText(const LNNote& note, const char* name);

// Every attachment name of the note, each followed by ", ".
std::string AttachmentNameList(const LNNote& note);

// The HTML of the note's rich text, for a body that has no plain text.
// Pictures are left out: the outputs that carry this text cannot hold them.
std::string RichTextHtml(const LNDatabase& database, const LNNote& note, NOTEID note_id);

}  // namespace pim::detail
