// Quoted-printable encoding (RFC 2045 section 6.7) in two modes: body text
// (the content transfer encoding) and header words (every byte outside
// "!" to "~", and "=", encoded).
#pragma once

#include <cstddef>

#include "mime/mime_code.h"

namespace mime {

class CMimeCodeQP : public CMimeCodeBase {
 public:
  enum Mode { kBodyText = 0, kHeaderWords = 1 };

  void SetMode(Mode mode) { mode_ = mode; }
  Mode GetMode() const { return mode_; }

  // s = n + 2 for every byte that is not a letter or digit; s + (s / 74) * 6.
  std::size_t GetEncodeLength() const override;
  // Encoding rules, body mode:
  // - "!" to "~" other than "=" are written as they are, every other byte as
  //   "=" and two upper-case hexadecimal digits;
  // - blank and tab are written as they are unless they are the last input
  //   byte or are followed by CR (then =20, =09);
  // - CR and LF are written as they are and start a new output line (they
  //   never take a soft break before them);
  // - "." is encoded (=2E) only when it stands alone on a line: preceded and
  //   followed by CRLF, and not within the first 2 bytes of the input;
  // - before a character is written, when the line length plus its output
  //   length (1 or 3) would exceed 75, a soft break "=" CRLF goes right after
  //   the last blank or tab written on the line after its first character
  //   (the text after it moves to the new line), or else at the current
  //   position;
  // - an output line that would begin with "From " begins with "=46rom "
  //   (RFC 2049 section 3), with one more soft break when that takes it
  //   past 75 characters, so MBOX readers never split the text there.
  // Header mode encodes CR, LF and "." like any other byte outside the
  // literal set, and encodes a blank or tab only when it is the last byte.
  std::size_t Encode(unsigned char* out, std::size_t capacity) const override;
  // "=" and two upper-case hexadecimal digits give the byte; "=" CRLF is
  // dropped; any other "=" keeps the byte after it ("=" at the end is
  // dropped).
  std::size_t Decode(unsigned char* out, std::size_t capacity) override;

 private:
  Mode mode_ = kBodyText;
};

}  // namespace mime
