#include "mail/original_mime.h"

#include <memory>
#include <string>
#include <vector>

#include "mail/message_parts_p.h"
#include "sys/code_page.h"
#include "sys/utf16.h"

namespace mail::detail {
namespace {

bool IsContentField(const mime::CMimeField& field) {
  constexpr std::string_view kPrefix = "content-";
  const std::string& name = field.GetName();
  return name.size() > kPrefix.size() && mime::StartsWithNoCase(name, kPrefix);
}

bool IsMixed(const mime::CMimeBody& body) {
  return body.GetPartCount() > 0 &&
         mime::StartsWithNoCase(body.GetFieldValue("Content-Type"), "multipart/mixed");
}

bool Carries(const mime::CMimeBody& body, std::string_view name) {
  if (body.GetParameter("Content-Disposition", "filename") == name ||
      body.GetParameter("Content-Type", "name") == name)
    return true;
  for (std::size_t i = 0; i < body.GetPartCount(); ++i)
    if (Carries(*body.GetPart(i), name)) return true;
  return false;
}

// The media type of a part without its parameters; a part without a
// Content-Type is text/plain (RFC 2045).
std::string MediaType(const mime::CMimeBody& body) {
  std::string type = body.GetFieldValue("Content-Type");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.erase(0, 1);
  return type.empty() ? "text/plain" : type;
}

// The first part of this media type, depth first, that is content (not a
// multipart) and not an attached file.
const mime::CMimeBody* FindTextPart(const mime::CMimeBody& body, std::string_view media_type) {
  if (body.GetPartCount() > 0) {
    for (std::size_t i = 0; i < body.GetPartCount(); ++i)
      if (const mime::CMimeBody* found = FindTextPart(*body.GetPart(i), media_type)) return found;
    return nullptr;
  }
  if (mime::StartsWithNoCase(body.GetFieldValue("Content-Disposition"), "attachment"))
    return nullptr;
  return mime::EqualsNoCase(MediaType(body), media_type) ? &body : nullptr;
}

// The part's decoded content in UTF-8. Content said to be UTF-8 or ASCII,
// or in a charset iconv does not know, is taken as UTF-8, with what is not
// UTF-8 in it replaced.
std::string TextOf(const mime::CMimeBody& part) {
  std::string bytes = part.GetDecodedContent();
  const std::string charset = part.GetParameter("Content-Type", "charset");
  if (charset.empty() || mime::EqualsNoCase(charset, "utf-8") ||
      mime::EqualsNoCase(charset, "us-ascii"))
    return sys::SanitizeUtf8(bytes);
  try {
    return sys::CharsetToUtf8(bytes, charset);
  } catch (const sys::UnknownCodePage&) {
    return sys::SanitizeUtf8(bytes);
  }
}

void CopyContentFields(const mime::CMimeBody& from, mime::CMimeBody& to) {
  for (const mime::CMimeField& field : from.GetFields())
    if (IsContentField(field)) to.SetField(field);
}

}  // namespace

OriginalMime::OriginalMime(std::string_view message) : bytes_(message) { original_.Load(message); }

bool OriginalMime::CarriesFile(std::string_view name) const {
  return !name.empty() && Carries(original_, name);
}

void OriginalMime::PutInto(mime::CMimeMessage& message, bool more_parts) {
  if (!more_parts || IsMixed(original_)) {
    CopyContentFields(original_, message);
    message.TakeContentAndParts(original_);
    return;
  }
  auto first = std::make_unique<mime::CMimeBody>();
  CopyContentFields(original_, *first);
  first->TakeContentAndParts(original_);
  message.SetFieldValue("Content-Type", "multipart/mixed");
  message.SetBoundary();
  message.AppendPart(std::move(first));
  KeepBoundaryOutOf(message, bytes_);
}

OriginalText ReadOriginalText(std::string_view message) {
  mime::CMimeMessage original;
  original.Load(message);
  OriginalText text;
  if (const mime::CMimeBody* plain = FindTextPart(original, "text/plain")) {
    text.Text = TextOf(*plain);
  } else if (const mime::CMimeBody* html = FindTextPart(original, "text/html")) {
    text.Text = TextOf(*html);
    text.IsHtml = true;
  }
  return text;
}

}  // namespace mail::detail
