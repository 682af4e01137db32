// Header fields, parameters, boundaries and serialisation of a header.
#include "mime/mime_header.h"

#include <cstring>
#include <ctime>

#include "mime/mime_char.h"
#include "mime/mime_environment.h"
#include "sys/digits.h"

namespace mime {

namespace {

constexpr std::string_view kContentType = "Content-Type";

// The order must match the MediaType enum, because GetMediaType returns the index of the first
// entry that matches.
constexpr std::string_view kMediaTypes[] = {"text",        "image",     "audio",  "video",
                                            "application", "multipart", "message"};

struct ExtensionType {
  std::string_view extension;
  std::string_view media_type;
};
// Looked up without case by the text after the last "."; the first match wins.
constexpr ExtensionType kExtensions[] = {
    {"xml", "application/xml"},
    {"doc", "application/msword"},
    {"rtf", "application/rtf"},
    {"xls", "application/vnd.ms-excel"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"gif", "image/gif"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"wav", "audio/basic"},
    {"mp3", "audio/basic"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
};

// Whether a Content-Type value names a multipart type: the part before the
// first ";", without trailing white space, is "multipart" or starts with
// "multipart/".
bool IsMultipart(std::string_view value) {
  // For "multipart/mixed; boundary=x" this gives "multipart/mixed", which is accepted. For
  // "multipartx" the character after the prefix is not "/", so it is rejected.
  std::string_view type = value.substr(0, value.find(';'));
  while (!type.empty() && IsMimeSpace(static_cast<unsigned char>(type.back())))
    type.remove_suffix(1);
  constexpr std::string_view kMultipart = "multipart";
  if (!StartsWithNoCase(type, kMultipart)) return false;
  return type.size() == kMultipart.size() || type[kMultipart.size()] == '/';
}

}  // namespace

std::string_view MediaTypeForFileName(std::string_view file_name) {
  // "a.tar.ZIP" gives "ZIP", which maps to application/zip. A name ending in "." gives an empty
  // extension, which matches no entry.
  const std::size_t dot = file_name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = file_name.substr(dot + 1);
    for (const ExtensionType& e : kExtensions) {
      if (EqualsNoCase(e.extension, extension)) return e.media_type;
    }
  }
  return "application/octet-stream";
}

CMimeHeader::~CMimeHeader() = default;

void CMimeHeader::Clear() { fields_.clear(); }

std::uint64_t CMimeHeader::GetLength() const {
  // The 2 is the empty line that ends the header.
  std::uint64_t n = 2;
  for (const CMimeField& f : fields_) n += f.GetLength();
  return n;
}

std::int64_t CMimeHeader::Store(char* out, std::uint64_t capacity) const {
  std::uint64_t written = 0;
  for (const CMimeField& f : fields_) {
    // Each field gets only the capacity still free.
    const std::size_t n = f.Store(out + written, capacity - written);
    // A field that does not fit makes the whole header report 0, not a partial length.
    if (n == 0) return 0;
    written += n;
  }
  // The empty line needs 2 bytes of its own after the last field.
  if (capacity - written < 2) return 0;
  std::memcpy(out + written, "\r\n", 2);
  return static_cast<std::int64_t>(written + 2);
}

void CMimeHeader::SetFieldValue(std::string_view name, std::string_view value) {
  // SetField without a field made first: the strings are built in place.
  if (CMimeField* existing = GetField(name)) {
    existing->SetName(name);
    existing->SetValue(value);
    existing->SetCharset({});
  } else {
    // A new field goes at the end.
    fields_.emplace_back(name, value);
  }
}

void CMimeHeader::SetField(const CMimeField& field) {
  if (CMimeField* existing = GetField(field.GetName())) {
    *existing = field;
  } else {
    fields_.push_back(field);
  }
}

CMimeField* CMimeHeader::GetField(std::string_view name) {
  for (CMimeField& f : fields_) {
    if (EqualsNoCase(f.GetName(), name)) return &f;
  }
  return nullptr;
}

const CMimeField* CMimeHeader::GetField(std::string_view name) const {
  // The non-const overload only searches, so calling it through const_cast changes nothing.
  return const_cast<CMimeHeader*>(this)->GetField(name);
}

std::string CMimeHeader::GetFieldValue(std::string_view name) const {
  const CMimeField* f = GetField(name);
  // A missing field and an empty value both give "".
  return f ? f->GetValue() : std::string();
}

std::string CMimeHeader::GetParameter(std::string_view field_name,
                                      std::string_view parameter) const {
  const CMimeField* f = GetField(field_name);
  return f ? f->GetParameter(parameter) : std::string();
}

std::string CMimeHeader::GetBoundary() const { return std::string(BoundaryView()); }

std::string_view CMimeHeader::BoundaryView() const {
  const CMimeField* f = GetField(kContentType);
  return f ? f->ParameterView("boundary") : std::string_view();
}

void CMimeHeader::SetCharset(std::string_view charset) {
  // An existing Content-Type keeps its media type; only its charset parameter is set or replaced.
  if (CMimeField* f = GetField(kContentType)) {
    f->SetParameter(charset, "charset");
    return;
  }
  CMimeField f(kContentType, "text/plain");
  f.SetParameter(charset, "charset");
  fields_.push_back(f);
}

void CMimeHeader::SetBoundary() {
  // Mixing the address into the seed lets two headers set up within the same second get different
  // numbers.
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
  // The calling thread's generator is reseeded on every call.
  MimeEnvironment::SeedRandom(static_cast<std::uint32_t>(now ^ address));
  int& part_counter = MimeEnvironment::PartCounter();
  // The counter goes up before it is printed: from 8 it becomes 9 and is printed, then it is reset
  // to 0, so the next boundary shows 1.
  ++part_counter;
  const int r1 = MimeEnvironment::NextRandom();
  const int r2 = MimeEnvironment::NextRandom();
  std::string boundary = "__=_Part_Boundary_";
  sys::AppendDecimal(boundary, static_cast<unsigned>(part_counter), 3);
  boundary += '_';
  // The second random number is printed first.
  sys::AppendDecimal(boundary, static_cast<unsigned>(r2), 6);
  boundary += '.';
  sys::AppendDecimal(boundary, static_cast<unsigned>(r1), 6);
  if (part_counter >= 9) part_counter = 0;
  SetBoundary(boundary);
}

void CMimeHeader::SetBoundary(std::string_view boundary) {
  if (CMimeField* f = GetField(kContentType)) {
    // A multipart value such as "multipart/alternative" is kept; any other value is replaced
    // whole, parameters included.
    if (!IsMultipart(f->GetValue())) f->SetValue("multipart/mixed");
    f->SetParameter(boundary, "boundary");
    return;
  }
  CMimeField f(kContentType, "multipart/mixed");
  f.SetParameter(boundary, "boundary");
  fields_.push_back(f);
}

void CMimeHeader::SetName(std::string_view file_name) {
  if (CMimeField* f = GetField(kContentType)) {
    // An existing Content-Type keeps its type; the extension is not looked at.
    f->SetParameter(file_name, "name");
    return;
  }
  CMimeField f(kContentType, MediaTypeForFileName(file_name));
  f.SetParameter(file_name, "name");
  fields_.push_back(f);
}

std::string CMimeHeader::GetMainType() const {
  const CMimeField* f = GetField(kContentType);
  if (!f) return "text";
  const std::string& v = f->GetValue();
  // "image/png; name=a" gives "image"; with no "/", find returns npos and the whole value,
  // parameters included, is returned.
  return v.substr(0, v.find('/'));
}

int CMimeHeader::GetMediaType() const {
  const CMimeField* f = GetField(kContentType);
  if (!f) return kMediaText;
  const std::string_view v = f->GetValue();
  for (int i = 0; i < static_cast<int>(std::size(kMediaTypes)); ++i) {
    const std::string_view t = kMediaTypes[i];
    // This is a prefix match, so "textual/x" also counts as kMediaText.
    if (StartsWithNoCase(v, t)) return i;
  }
  return kMediaUnknown;
}

std::string CMimeHeader::GetTransferEncoding() const { return std::string(TransferEncodingView()); }

std::string_view CMimeHeader::TransferEncodingView() const {
  const CMimeField* f = GetField("Content-Transfer-Encoding");
  // The view points into the field's value and lasts until that field changes.
  return f ? std::string_view(f->GetValue()) : std::string_view();
}

}  // namespace mime
