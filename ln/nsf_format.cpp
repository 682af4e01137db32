/*
 * Converts item values between their in-memory forms and the little-endian byte forms kept in an
 * NSF store: text lists, numbers, times, note links and rich text. Rich text is a run of records,
 * each a 2-byte type, a 4-byte payload length and the payload. Paragraphs, URL links, sections and
 * table parts carry their children as nested records inside that payload. Encoding writes each
 * record in place and fills in its length afterwards, while decoding walks the records recursively
 * under a depth limit. Bytes a decoder rejects, and unknown record types met while encoding, raise
 * LNError(LNERR_ITEM_VALUE_DAMAGED), the one status this file raises.
 */
#include "ln/nsf_format.h"

#include <cstring>

#include "ln/ln_status.h"

namespace ln::format {
namespace {

[[noreturn]] void Damaged() { throw LNError(LNERR_ITEM_VALUE_DAMAGED); }

// Reads through unsigned char so that bytes above 0x7F do not sign-extend; the caller must already
// have checked that two bytes exist.
uint16_t GetU16(const char* p) {
  auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Each byte is widened to 32 bits before shifting, so byte 3 lands in the top bits without passing
// through a signed int. Four readable bytes are needed.
uint32_t GetU32(const char* p) {
  auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Rich-text records nest; a damaged value must not exhaust the stack.
constexpr int kMaxDepth = 64;

// Declared ahead because EncodeChildren calls back into it for nested records.
void EncodeElement(std::string& out, const LNRTElement& e);

void EncodeChildren(std::string& out, const std::vector<LNRTElement>& children) {
  for (const LNRTElement& child : children) EncodeElement(out, child);
}

// A record is its type word, its payload's length and the payload. The
// payload is written straight into `out` and its length filled in after, so
// that nested records are not copied once per level.
void EncodeElement(std::string& out, const LNRTElement& e) {
  // Header first: the type word, then a zero placeholder for the length, whose offset is kept so
  // it can be patched once the payload is known.
  PutU16(out, e.Type);
  const size_t length_at = out.size();
  PutU32(out, 0);
  // Only another name for out: the payload bytes follow the header directly in the same string.
  std::string& payload = out;
  switch (e.Type) {
    case LNRTTYPE_PARAGRAPH:
      // Alignment is a single byte; DecodeRecord rejects any value above LNRTALIGN_JUSTIFY.
      payload.push_back(static_cast<char>(e.Align));
      EncodeChildren(payload, e.Children);
      break;
    case LNRTTYPE_STYLED_TEXT:
      // Fixed 12-byte prefix of style, color, point size and the font's 2-byte length. The text
      // fills the rest of the payload and so needs no length: font "F" with text "Hi" gives 4 + 4
      // + 2 + 2 + 1 + 2 = 15 bytes.
      PutU32(payload, e.Style);
      PutU32(payload, static_cast<uint32_t>(e.Color));
      PutU16(payload, e.PointSize);
      PutU16(payload, static_cast<uint16_t>(e.Font.size()));
      payload += e.Font;
      payload += e.Text;
      break;
    case LNRTTYPE_URL_LINK:
      // URL links and sections both write a 4-byte length and their string before their children,
      // which is why DecodeRecord handles them in one case.
      PutU32(payload, static_cast<uint32_t>(e.Url.size()));
      payload += e.Url;
      EncodeChildren(payload, e.Children);
      break;
    case LNRTTYPE_TABLE:
    case LNRTTYPE_TABLE_ROW:
    case LNRTTYPE_TABLE_CELL:
      EncodeChildren(payload, e.Children);
      break;
    case LNRTTYPE_SECTION:
      PutU32(payload, static_cast<uint32_t>(e.Text.size()));
      payload += e.Text;
      EncodeChildren(payload, e.Children);
      break;
    case LNRTTYPE_GRAPHIC:
      // The format name's length is one byte; the image data takes the remainder of the payload.
      payload.push_back(static_cast<char>(e.Format.size()));
      payload += e.Format;
      payload += e.Data;
      break;
    case LNRTTYPE_ATTACHMENT:
      // The payload is the text alone, with no length field.
      payload += e.Text;
      break;
    // The payload is empty, so the whole record is the 6-byte header with length 0.
    case LNRTTYPE_HORIZONTAL_RULE:
      break;
    case LNRTTYPE_DOCUMENT_LINK:
      // A fixed 40 bytes (8 of replica ID, then 16 each of view and document UNID), followed by
      // the text.
      payload += EncodeReplicaID(e.LinkedReplica);
      payload += EncodeUniversalID(e.LinkedView);
      payload += EncodeUniversalID(e.LinkedDocument);
      payload += e.Text;
      break;
    default:
      // An element of unknown type cannot be written, so encoding fails the same way a damaged
      // value does.
      Damaged();
  }
  // Everything appended since the placeholder, nested child records included, is this record's
  // payload.
  const uint32_t length = static_cast<uint32_t>(out.size() - length_at - 4);
  // Patches the placeholder low byte first, the same order PutU32 writes.
  for (int i = 0; i < 4; ++i) out[length_at + i] = static_cast<char>(length >> (8 * i));
}

// Forward declaration, because record lists and single records recurse into each other.
std::vector<LNRTElement> DecodeRecords(std::string_view bytes, int depth);

// Builds one element from its payload `p`, checking every size before reading it. Children are
// decoded at depth + 1.
LNRTElement DecodeRecord(uint16_t type, std::string_view p, int depth) {
  LNRTElement e;
  e.Type = type;
  switch (type) {
    case LNRTTYPE_PARAGRAPH:
      if (p.size() < 1) Damaged();
      e.Align = static_cast<uint8_t>(p[0]);
      if (e.Align > LNRTALIGN_JUSTIFY) Damaged();
      e.Children = DecodeRecords(p.substr(1), depth + 1);
      break;
    case LNRTTYPE_STYLED_TEXT: {
      if (p.size() < 12) Damaged();
      e.Style = GetU32(p.data());
      e.Color = static_cast<int32_t>(GetU32(p.data() + 4));
      e.PointSize = GetU16(p.data() + 8);
      uint16_t font_len = GetU16(p.data() + 10);
      // p.size() is at least 12 here, so the subtraction cannot wrap. A font length reaching past
      // the payload is damage.
      if (p.size() - 12 < font_len) Damaged();
      e.Font.assign(p.substr(12, font_len));
      // The text is whatever follows the font, and may be empty.
      e.Text.assign(p.substr(12 + font_len));
      break;
    }
    case LNRTTYPE_URL_LINK:
    case LNRTTYPE_SECTION: {
      if (p.size() < 4) Damaged();
      uint32_t len = GetU32(p.data());
      // Same guard for the 4-byte string length; whatever follows the string is the child records.
      if (p.size() - 4 < len) Damaged();
      (type == LNRTTYPE_URL_LINK ? e.Url : e.Text).assign(p.substr(4, len));
      e.Children = DecodeRecords(p.substr(4 + len), depth + 1);
      break;
    }
    case LNRTTYPE_TABLE:
    case LNRTTYPE_TABLE_ROW:
    case LNRTTYPE_TABLE_CELL:
      // Table parts have no fields of their own: their whole payload is child records.
      e.Children = DecodeRecords(p, depth + 1);
      break;
    case LNRTTYPE_GRAPHIC: {
      if (p.size() < 1) Damaged();
      // The cast through unsigned char makes a length byte above 127 read as 128 to 255, not as a
      // negative number.
      size_t len = static_cast<unsigned char>(p[0]);
      if (p.size() - 1 < len) Damaged();
      e.Format.assign(p.substr(1, len));
      e.Data.assign(p.substr(1 + len));
      break;
    }
    case LNRTTYPE_ATTACHMENT:
      e.Text.assign(p);
      break;
    case LNRTTYPE_HORIZONTAL_RULE:
      // Any payload bytes are damage, since EncodeElement writes none for a rule.
      if (!p.empty()) Damaged();
      break;
    case LNRTTYPE_DOCUMENT_LINK:
      // Fewer than the 40 bytes of IDs is damage; a 45-byte payload, for example, leaves 5 bytes
      // of text.
      if (p.size() < 40) Damaged();
      e.LinkedReplica.First = GetU32(p.data());
      e.LinkedReplica.Second = GetU32(p.data() + 4);
      e.LinkedView = DecodeUniversalID(p.substr(8, 16));
      e.LinkedDocument = DecodeUniversalID(p.substr(24, 16));
      e.Text.assign(p.substr(40));
      break;
    default:
      Damaged();
  }
  return e;
}

// Splits a byte run into records; an empty run gives no elements. Raises damage once depth exceeds
// kMaxDepth, which caps nesting at 64 levels below the top list.
std::vector<LNRTElement> DecodeRecords(std::string_view bytes, int depth) {
  if (depth > kMaxDepth) Damaged();
  std::vector<LNRTElement> out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // A tail too short for the 6-byte header means the bytes were cut.
    if (bytes.size() - pos < 6) Damaged();
    uint16_t type = GetU16(bytes.data() + pos);
    uint32_t len = GetU32(bytes.data() + pos + 2);
    pos += 6;
    // The check subtracts from the remaining size rather than adding to pos, so even a huge length
    // cannot overflow.
    if (bytes.size() - pos < len) Damaged();
    out.push_back(DecodeRecord(type, bytes.substr(pos, len), depth));
    pos += len;
  }
  return out;
}

}  // namespace

// Appends two bytes, low byte first, the order GetU16 reads.
void PutU16(std::string& out, uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.append(bytes, sizeof bytes);
}

// Appends four bytes, low byte first, the order GetU32 reads and the store's values use.
void PutU32(std::string& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  out.append(bytes, sizeof bytes);
}

// 8 bytes: First, then Second, each little-endian.
std::string EncodeReplicaID(const LNReplicaID& id) {
  std::string out;
  PutU32(out, id.First);
  PutU32(out, id.Second);
  return out;
}

// 16 bytes in the order File[0], File[1], Note[0], Note[1]; NsfStore::FindNote binds this form to
// match the stored unid column.
std::string EncodeUniversalID(const LNUniversalID& id) {
  std::string out;
  PutU32(out, id.File[0]);
  PutU32(out, id.File[1]);
  PutU32(out, id.Note[0]);
  PutU32(out, id.Note[1]);
  return out;
}

// Reads the first 16 bytes and ignores any that follow; fewer than 16 is damage.
LNUniversalID DecodeUniversalID(std::string_view bytes) {
  LNUniversalID id;
  if (bytes.size() < 16) Damaged();
  id.File[0] = GetU32(bytes.data());
  id.File[1] = GetU32(bytes.data() + 4);
  id.Note[0] = GetU32(bytes.data() + 8);
  id.Note[1] = GetU32(bytes.data() + 12);
  return id;
}

// Each text ends in a zero byte. {"a", "bc"} becomes the 5 bytes a\0bc\0, and an empty list
// becomes no bytes at all.
std::string EncodeTextList(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    out += t;
    out.push_back('\0');
  }
  return out;
}

// Splits at zero bytes and never raises. An empty value gives no texts and a lone zero byte gives
// one empty text, matching what EncodeTextList writes for each case.
std::vector<std::string> DecodeTextList(std::string_view value) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t end = value.find('\0', pos);
    if (end == std::string_view::npos) {
      // A last text without its zero byte still counts.
      out.emplace_back(value.substr(pos));
      break;
    }
    out.emplace_back(value.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Copies each double's bits out and writes them low byte first, so the bytes do not depend on the
// host's byte order.
std::string EncodeNumbers(const std::vector<double>& numbers) {
  std::string out;
  for (double d : numbers) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  return out;
}

std::vector<double> DecodeNumbers(std::string_view value) {
  // A size that is not a whole number of doubles is damage; an empty value gives no numbers.
  if (value.size() % 8 != 0) Damaged();
  std::vector<double> out;
  for (size_t pos = 0; pos < value.size(); pos += 8) {
    uint64_t bits = 0;
    // Rebuilds the bits from byte 7 down to byte 0, undoing EncodeNumbers' low-byte-first order.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(value[pos + i]);
    double d;
    std::memcpy(&d, &bits, 8);
    out.push_back(d);
  }
  return out;
}

// The raw bytes LNDatetime gives, with no length or count in front.
std::string EncodeTime(const LNDatetime& value) {
  auto raw = value.GetRawValue();
  return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// A 4-byte count followed by each raw value; three 8-byte times take 4 + 24 = 28 bytes.
std::string EncodeTimeList(const std::vector<LNDatetime>& values) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(values.size()));
  for (const LNDatetime& v : values) out += EncodeTime(v);
  return out;
}

std::vector<LNDatetime> DecodeTimes(uint16_t type, std::string_view value) {
  std::vector<LNDatetime> out;
  if (value.empty()) return out;  // a sealed item reads as no value
  // A time item (1024), or any value of 8 bytes or fewer, is one raw value handed whole to
  // LNDatetime::FromRawValue, whatever its length.
  if (type == 1024 || value.size() <= 8) {
    out.push_back(LNDatetime::FromRawValue(value.data(), value.size()));
    return out;
  }
  if (value.size() < 4) Damaged();
  uint32_t count = GetU32(value.data());
  // Dividing keeps a large count from overflowing: 20 bytes hold (20 - 4) / 8 = 2 values, so a
  // count of 3 is damage.
  if ((value.size() - 4) / 8 < count) Damaged();
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    out.push_back(LNDatetime::FromRawValue(value.data() + 4 + 8 * i, 8));
  return out;
}

// Top-level blocks are written one after another with no count; the record headers alone delimit
// them.
std::string EncodeRichText(const std::vector<LNRTElement>& blocks) {
  std::string out;
  EncodeChildren(out, blocks);
  return out;
}

// Starting at depth 0 makes the nesting limit count from the top-level blocks.
std::vector<LNRTElement> DecodeRichText(std::string_view value) { return DecodeRecords(value, 0); }

// Only each link's IDs are written: 40 bytes per link after the 4-byte count, so two links take 84
// bytes.
std::string EncodeNoteLinks(const std::vector<LNRTElement>& links) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(links.size()));
  for (const LNRTElement& link : links) {
    out += EncodeReplicaID(link.LinkedReplica);
    out += EncodeUniversalID(link.LinkedView);
    out += EncodeUniversalID(link.LinkedDocument);
  }
  return out;
}

}  // namespace ln::format
