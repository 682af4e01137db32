// The ANSI code page: the single-byte encoding that calendar and contact
// values, document-link files and the MBOX separator date are written in.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace sys {

// Thrown when iconv does not know the code page name.
class UnknownCodePage : public std::runtime_error {
 public:
  explicit UnknownCodePage(const std::string& name);
};

// Converts between UTF-8 and one iconv encoding. Characters the code page
// cannot hold become "?"; bytes that are not valid UTF-8 become "?" too.
class CodePage {
 public:
  static constexpr const char* kDefaultName = "windows-1252";

  // Throws UnknownCodePage when iconv cannot convert to and from `name`.
  explicit CodePage(std::string name = kDefaultName);

  // The name given by PELLITRANE_CODEPAGE, or windows-1252.
  static std::string NameFromEnvironment();

  const std::string& Name() const { return name_; }

  std::string FromUtf8(std::string_view utf8) const;
  std::string ToUtf8(std::string_view ansi) const;

 private:
  std::string name_;
};

// A whole text in the character set `charset` (any name iconv knows, such
// as a MIME charset: multi-byte sets too) as UTF-8; a byte sequence that is
// not valid in it becomes U+FFFD. Throws UnknownCodePage when iconv does
// not know the name.
std::string CharsetToUtf8(std::string_view text, const std::string& charset);

}  // namespace sys
