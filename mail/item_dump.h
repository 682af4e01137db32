// The item dump of a mail (the Save Internet Header option): every item of
// the document as one "name:value" line, so the user can see what the
// document held beyond what the message's own fields carry.
#pragma once

#include <string>

#include "ln/ln.h"

namespace mail {

// One line per item, in item order: the name, ":", the value and CR LF.
// A value is shown only for an item whose flags are exactly 4 or exactly 8
// and whose raw value is longer than its 2-byte type word:
//  - times (1024) and time lists (1025): each "MM/DD/YYYY HH:MM:SS",
//    joined by ",";
//  - texts (1280) and numbers (768): every entry, joined by ";";
//  - any other type: the value bytes up to the first zero byte.
// Line breaks and other control characters in names and values become
// blanks, so every item stays on its own line; bytes that are not UTF-8
// become U+FFFD. Raises LNError as the item reads do.
std::string BuildItemDump(const LNNote& note);

}  // namespace mail
