// The attribute values of DXL: UNIDs, replica IDs, note IDs, booleans,
// colours, alignments and font sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ln/ln_ids.h"

namespace dxl {

// 32 hexadecimal digits, in the order of LNUniversalID's text.
std::optional<LNUniversalID> ParseUnid(std::string_view text);
// 16 hexadecimal digits ("85257A3B00512E1F"), a ":" between the halves allowed.
std::optional<LNReplicaID> ParseReplicaId(std::string_view text);
// Hexadecimal, as in noteinfo's noteid ("8fa"); 0 when absent or invalid.
uint32_t ParseNoteId(std::string_view text);
// An item type word in hexadecimal ("19", "0x19"); nothing when invalid.
std::optional<uint16_t> ParseTypeWord(std::string_view text);
bool IsTrue(std::string_view text);
// "#RRGGBB" or a colour name of the DXL colour list; -1 (the default) for
// "system", "none" and anything unknown.
int32_t ParseColor(std::string_view text);
// "left", "center", "right", "full"/"justify"; LNRTALIGN_LEFT otherwise.
uint8_t ParseAlign(std::string_view text);
// "12pt", "12" -> 12; 0 when not a size.
uint16_t ParsePointSize(std::string_view text);

}  // namespace dxl
