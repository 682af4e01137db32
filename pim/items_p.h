// Rich text as the calendar and contact readers take it.
#pragma once

#include <string>

#include "ln/ln_database.h"
#include "ln/ln_note.h"

namespace pim::detail {

// The HTML of the note's rich text, for a body that has no plain text.
// Pictures are left out: the outputs that carry this text cannot hold them.
std::string RichTextHtml(const LNDatabase& database, const LNNote& note, NOTEID note_id);

}  // namespace pim::detail
