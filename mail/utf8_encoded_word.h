// The header fields of the mail writer: each one text as one UTF-8
// encoded word.
#pragma once

#include <string>
#include <string_view>

namespace mail {

// The whole text as one RFC 2047 encoded word, "=?utf-8?B?" + base64 of its
// UTF-8 bytes + "?=", however long it is. Bytes that are not UTF-8 become
// U+FFFD, so the word always decodes as the charset it names.
std::string MakeUtf8EncodedWord(std::string_view text);

}  // namespace mail
