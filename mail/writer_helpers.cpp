/*
 * Holds the base64 encoder that the encoded word is built on, and the identifier texts that
 * MakeNdlText puts together. The link file is built as UTF-8 and converted to the ANSI code page
 * at the end.
 */
#include "mail/writer_helpers.h"

#include <cstdio>

#include "sys/utf16.h"

namespace mail {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// %X gives upper-case digits without leading zeros: 0x1A2B -> "1A2B", which PadHex8 turns into
// "00001A2B". Nine chars hold the at most eight digits of a 32-bit word plus the terminator.
std::string Hex8(std::uint32_t word) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(word));
  return PadHex8(digits);
}

// The second word comes first: {first = 1, second = 2} -> "00000002:00000001".
std::string HalvesText(IdWords words) { return Hex8(words.second) + ":" + Hex8(words.first); }

}  // namespace

std::string EncodeBase64Text(std::string_view bytes) {
  std::string out;
  // The size rounds up to whole four-character groups: 4 bytes -> (4 + 2) / 3 * 4 = 8 characters.
  out.resize((bytes.size() + 2) / 3 * 4);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t whole = bytes.size() / 3 * 3;
  char* dst = out.data();
  for (size_t i = 0; i < whole; i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit indexes into the alphabet.
    std::uint32_t group = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *dst++ = kBase64Alphabet[(group >> 18) & 0x3F];
    *dst++ = kBase64Alphabet[(group >> 12) & 0x3F];
    *dst++ = kBase64Alphabet[(group >> 6) & 0x3F];
    *dst++ = kBase64Alphabet[group & 0x3F];
  }
  // The missing bytes count as zero bits. One leftover byte gives two characters and "==", and two
  // leftover bytes give three characters and "=".
  size_t rest = bytes.size() - whole;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{in[whole]} << 16;
    if (rest == 2) group |= std::uint32_t{in[whole + 1]} << 8;
    *dst++ = kBase64Alphabet[(group >> 18) & 0x3F];
    *dst++ = kBase64Alphabet[(group >> 12) & 0x3F];
    *dst++ = rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    *dst++ = '=';
  }
  return out;
}

std::string MakeUtf8EncodedWord(std::string_view text) {
  std::string encoded =
      IsAscii(text) ? EncodeBase64Text(text) : EncodeBase64Text(sys::SanitizeUtf8(text));
  std::string word;
  word.reserve(encoded.size() + 12);
  word += "=?utf-8?B?";
  word += encoded;
  word += "?=";
  return word;
}

std::string PadHex8(std::string_view text) {
  std::string padded;
  // "1A2B" gets four zeros in front; a longer text is not cut.
  if (text.size() < 8) padded.assign(8 - text.size(), '0');
  padded += text;
  return padded;
}

std::string NdlReplicaIdText(IdWords replica_id) { return HalvesText(replica_id); }

std::string NdlUniversalIdText(const UniversalIdWords& unid) {
  return "OF" + HalvesText(unid.file) + "-ON" + HalvesText(unid.note);
}

std::string MakeNdlText(std::string_view description, IdWords replica_id,
                        const UniversalIdWords& view_unid, const UniversalIdWords& document_unid,
                        const sys::CodePage& ansi) {
  std::string text;
  text += "<NDL>\r\n";
  text += "<REPLICA " + NdlReplicaIdText(replica_id) + ">\r\n";
  text += "<VIEW " + NdlUniversalIdText(view_unid) + ">\r\n";
  text += "<NOTE " + NdlUniversalIdText(document_unid) + ">\r\n";
  text += "<REM>";
  text += description;
  text += "</REM>\r\n";
  text += "</NDL>";
  return ansi.FromUtf8(text);
}

}  // namespace mail
