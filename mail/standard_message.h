// The body text of a message in the standard layout: line ends made
// CR LF, and the transfer encoding that keeps a mail program's MBOX reader
// from splitting or quoting it (see MessageFormat::BodyText).
#pragma once

#include <string>
#include <string_view>

namespace mail {

// The transfer encoding a text body of CR LF lines needs: "7bit" for
// ASCII, "8bit" for other UTF-8, "quoted-printable" when a line begins
// with "From " or ">From " (after any number of ">": an MBOX reader would
// split the message there or add a ">") or is longer
// than 998 octets (RFC 5322 section 2.1.1).
std::string_view BodyTransferEncoding(std::string_view text);

// `text` with every line end (CR LF, LF or CR alone) made CR LF.
std::string WithCrLfLineEnds(std::string_view text);

// The same as a view: `text` itself when every line end in it is CR LF
// already, else the text made in `scratch`.
std::string_view WithCrLfLineEnds(std::string_view text, std::string& scratch);

}  // namespace mail
