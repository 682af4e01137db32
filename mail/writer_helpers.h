// Small helpers that every writer shares: base64 text, UTF-8 encoded words
// for header fields, eight-digit hexadecimal identifiers and the NDL file
// that carries a Notes document link as an attachment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/code_page.h"

namespace mail {

// The base64 form of `bytes` (RFC 2045 section 6.8 / RFC 4648 section 4:
// standard alphabet, "=" padding), on one line without line breaks.
std::string EncodeBase64Text(std::string_view bytes);

// The whole text as one RFC 2047 encoded word, "=?utf-8?B?" + base64 of its
// UTF-8 bytes + "?=", however long it is. Bytes that are not UTF-8 become
// U+FFFD, so the word always decodes as the charset it names.
std::string MakeUtf8EncodedWord(std::string_view text);

// `text` with "0" put in front until it has 8 characters; a text of 8 or
// more characters stays as it is.
std::string PadHex8(std::string_view text);

// Eight bytes of a Notes identifier (a replica ID, or one half of a
// universal ID) as its two 32-bit words, in stored order.
struct IdWords {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

// A universal ID: its file part (the first 8 bytes) and note part (the
// last 8 bytes).
struct UniversalIdWords {
  IdWords file;
  IdWords note;
};

// A replica ID as the NDL file writes it: the second word, ":", the first
// word, each in upper-case hexadecimal padded to eight digits.
std::string NdlReplicaIdText(IdWords replica_id);

// A universal ID as the NDL file writes it: "OF" + file part (second word
// ":" first word) + "-ON" + note part (second word ":" first word).
std::string NdlUniversalIdText(const UniversalIdWords& unid);

// The bytes of an NDL document-link file, in the ANSI code page `ansi`:
//   <NDL>
//   <REPLICA replica ID>
//   <VIEW view UNID>
//   <NOTE document UNID>
//   <REM>description</REM>
//   </NDL>
// Lines end in CR LF; the last one has none.
std::string MakeNdlText(std::string_view description, IdWords replica_id,
                        const UniversalIdWords& view_unid, const UniversalIdWords& document_unid,
                        const sys::CodePage& ansi);

}  // namespace mail
