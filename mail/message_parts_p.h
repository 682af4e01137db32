// What the message writer and the carrier of a mail kept as MIME share:
// the rule that keeps a multipart's boundary out of the text it holds.
#pragma once

#include <string_view>

#include "mime/mime.h"

namespace mail::detail {

// A boundary must not occur in the 8-bit text of a part (RFC 2046 section
// 5.1.1); the base64 parts cannot hold one. Draws new ones until it does
// not; throws std::runtime_error after 32 tries.
void KeepBoundaryOutOf(mime::CMimeBody& multipart, std::string_view text);

}  // namespace mail::detail
