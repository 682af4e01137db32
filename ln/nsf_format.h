// The byte forms of item values inside an NSF store (docs/nsf-store.md):
// the value bytes that follow an item's 2-byte type word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ln/ln_datetime.h"
#include "ln/ln_ids.h"
#include "ln/ln_rich_text.h"

namespace ln::format {

// SQLite application_id and user_version of a store.
constexpr uint32_t kApplicationId = 0x504E5346;  // "PNSF"
constexpr uint32_t kSchemaVersion = 1;

// Values up to this many bytes (and never rich text or HTML) are kept in
// the items table; larger ones in the blobs table, read only when asked for.
constexpr size_t kInlineValueLimit = 256;

// Text (1280): each text's UTF-8 bytes followed by a zero byte.
std::string EncodeTextList(const std::vector<std::string>& texts);
std::vector<std::string> DecodeTextList(std::string_view value);

// Number (768): each number as an 8-byte little-endian IEEE 754 double.
std::string EncodeNumbers(const std::vector<double>& numbers);
// Raises LNError(LNERR_ITEM_VALUE_DAMAGED) for a size that is not a
// multiple of 8.
std::vector<double> DecodeNumbers(std::string_view value);

// Time (1024): one 8-byte value. Time list (1025): a 32-bit little-endian
// count, then the 8-byte values. A 1025 value of 8 bytes or less holds one
// value. Raise LNError(LNERR_ITEM_VALUE_DAMAGED) for a value too short.
std::string EncodeTime(const LNDatetime& value);
std::string EncodeTimeList(const std::vector<LNDatetime>& values);
std::vector<LNDatetime> DecodeTimes(uint16_t type, std::string_view value);

// Rich text (1): a sequence of element records (docs/nsf-store.md).
std::string EncodeRichText(const std::vector<LNRTElement>& blocks);
// Raises LNError(LNERR_ITEM_VALUE_DAMAGED) for bytes that are not a valid
// sequence of records.
std::vector<LNRTElement> DecodeRichText(std::string_view value);

// The $Links item (7): a 32-bit count, then per link 8 bytes of replica ID
// and 16 bytes each of view and document UNID.
std::string EncodeNoteLinks(const std::vector<LNRTElement>& links);

// Little-endian byte helpers.
void PutU16(std::string& out, uint16_t v);
void PutU32(std::string& out, uint32_t v);
std::string EncodeReplicaID(const LNReplicaID& id);
std::string EncodeUniversalID(const LNUniversalID& id);
LNUniversalID DecodeUniversalID(std::string_view bytes);  // 16 bytes

}  // namespace ln::format
