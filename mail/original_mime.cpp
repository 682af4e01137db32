#include "mail/original_mime.h"

#include <memory>
#include <string>
#include <vector>

#include "mail/message_parts_p.h"

namespace mail::detail {
namespace {

bool IsContentField(const mime::CMimeField& field) {
  constexpr std::string_view kPrefix = "content-";
  const std::string& name = field.GetName();
  return name.size() > kPrefix.size() && mime::EqualsNoCase(std::string_view(name).substr(0, kPrefix.size()), kPrefix);
}

bool IsMixed(const mime::CMimeBody& body) {
  const std::string type = body.GetFieldValue("Content-Type");
  constexpr std::string_view kMixed = "multipart/mixed";
  return body.GetPartCount() > 0 && type.size() >= kMixed.size() &&
         mime::EqualsNoCase(std::string_view(type).substr(0, kMixed.size()), kMixed);
}

bool Carries(const mime::CMimeBody& body, std::string_view name) {
  if (body.GetParameter("Content-Disposition", "filename") == name ||
      body.GetParameter("Content-Type", "name") == name)
    return true;
  for (std::size_t i = 0; i < body.GetPartCount(); ++i)
    if (Carries(*body.GetPart(i), name)) return true;
  return false;
}

void CopyContentFields(const mime::CMimeBody& from, mime::CMimeBody& to) {
  for (const mime::CMimeField& field : from.GetFields())
    if (IsContentField(field)) to.SetField(field);
}

}  // namespace

OriginalMime::OriginalMime(std::string_view message) : bytes_(message) { original_.Load(message); }

bool OriginalMime::CarriesFile(std::string_view name) const { return !name.empty() && Carries(original_, name); }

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

}  // namespace mail::detail
