// Base64 content transfer encoding (RFC 2045 section 6.8): 76-character
// lines ending in CRLF for content, no line breaks inside encoded words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/mime_code.h"

namespace mime {

class CMimeCodeBase64 : public CMimeCodeBase {
 public:
  // Line breaks are on by default (content); encoded words switch them off.
  void SetLineBreaks(bool on) { line_breaks_ = on; }
  bool LineBreaks() const { return line_breaks_; }
  // Line breaks are CR LF by default; with this on they are LF alone, for
  // an output that keeps LF line ends (an RFC 4155 MBOX file), so the
  // encoded lines need no rewriting there.
  void SetLfLineBreaks(bool on) { lf_line_breaks_ = on; }

  // e = ((n + 2) / 3) * 4, plus (e / 76) * 2 + 2 with line breaks (e / 76
  // + 1 with LF line breaks).
  std::size_t GetEncodeLength() const override;
  // n * 3 / 4 + 2.
  std::size_t GetDecodeLength() const override;
  // Groups of 3 bytes become 4 characters of the RFC 2045 alphabet; a final
  // group of 1 or 2 bytes gives 2 or 3 characters and "==" or "=". With line
  // breaks, every 76 characters and the last line end in CRLF (or LF); empty input
  // gives no output.
  std::size_t Encode(unsigned char* out, std::size_t capacity) const override;
  // Skips CR and LF; stops at "=" or at the first character outside the
  // alphabet; an incomplete last group yields its whole bytes. The bytes
  // are those of a Base64Stream given the text up to where it stops.
  std::size_t Decode(unsigned char* out, std::size_t capacity) override;

  // The encoded length without line breaks for `n` input bytes.
  static std::size_t EncodedSize(std::size_t n) { return (n + 2) / 3 * 4; }
  // The room `n` bytes take encoded in lines, with a line end of
  // `line_end_size` bytes for each line (one more than a whole number).
  static std::size_t LineBrokenSize(std::size_t n, std::size_t line_end_size);
  // Encodes `n` bytes without line breaks into `out`, which must hold
  // EncodedSize(n) bytes; returns that count.
  static std::size_t EncodeBlock(const unsigned char* in, std::size_t n, unsigned char* out);

 private:
  bool line_breaks_ = true;
  bool lf_line_breaks_ = false;
};

// Decoding base64 that arrives in pieces of any size (character data of a
// streamed XML element, a header word). Line breaks and blanks between
// characters are skipped; anything else that is not base64 is refused.
class Base64Stream {
 public:
  // Decodes `text`, appending the bytes to `out`. Returns false at a
  // character that is not base64 or text after the end padding; `out` then
  // holds the groups before it.
  bool Decode(std::string_view text, std::string& out);
  // The same into `out`, which has room for text.size() / 4 * 3 + 3 bytes
  // (the + 3 for a group begun in the last piece); returns the end of the
  // bytes, and sets `ok` as Decode's answer.
  char* Decode(std::string_view text, char* out, bool& ok);
  // Whether the input so far ended on a whole group (padding included).
  bool Complete() const { return count_ == 0; }
  // Appends the whole bytes of a group that the input cut short after two
  // or three characters (one or two bytes), for readers that take what
  // there is of a text without its padding.
  void FinishCutGroup(std::string& out) const;
  // The same into `out`, which has room for two bytes; returns their end.
  char* FinishCutGroup(char* out) const;
  void Reset() { *this = Base64Stream(); }

 private:
  std::uint32_t bits_ = 0;
  int count_ = 0;    // characters of the current group
  int padding_ = 0;  // "=" seen in the current group
  bool ended_ = false;
};

// The base64 form of `bytes` on one line without line breaks (RFC 4648
// section 4: standard alphabet, "=" padding), for values that carry a file
// inside a text line (ATTACH, PHOTO) and for encoded words.
std::string EncodeBase64Text(std::string_view bytes);

}  // namespace mime
