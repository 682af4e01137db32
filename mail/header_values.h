// Header field values of the standard layout, made the way RFC 5322 and
// RFC 2047 want them: addresses stay plain text and only display names and
// unstructured texts with characters outside ASCII become encoded words;
// long lines are folded at blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notes/address_translation.h"

namespace mail {

// RFC 2047 "B" encoded words of UTF-8 text, each at most 75 characters and
// holding whole characters only, separated by one blank.
std::vector<std::string> EncodedWords(std::string_view text);

// The words of a display name (RFC 5322 section 3.2.5): atoms as they are;
// the name as one quoted string when it holds other ASCII characters
// ("Lee, Ann" or "Ann B. Lee"); encoded words when it holds characters
// outside ASCII. Line breaks and tabs become blanks.
std::vector<std::string> PhraseWords(std::string_view name);

// The words of an address list (RFC 5322 section 3.4): "Name <addr>",
// "addr", and a name without an address as an empty group "Name :;", the
// one form a name alone may take; entries separated by ",".
std::vector<std::string> AddressListWords(const notes::MailAddressList& list);

// The words of an unstructured text such as Subject: as they are when the
// text is printable ASCII, else (or when a word is too long for a header
// line) encoded words.
std::vector<std::string> UnstructuredWords(std::string_view text);

// The value of field `name` from `words`, joined by blanks and folded
// (RFC 5322 section 2.2.3: CR LF in front of a blank) so that no line
// passes 78 characters unless one word is longer.
std::string FoldedValue(std::string_view name, const std::vector<std::string>& words);

// FoldedValue of AddressListWords and of UnstructuredWords, made without a
// string per word.
std::string FoldedAddressList(std::string_view name, const notes::MailAddressList& list);
std::string FoldedUnstructured(std::string_view name, std::string_view text);

// A parameter for Content-Type or Content-Disposition: name="value" when
// the value is printable ASCII without quotes, backslashes or "=?", else
// the RFC 2231 form name*=utf-8''percent-encoded.
std::string ParameterText(std::string_view name, std::string_view value);

}  // namespace mail
