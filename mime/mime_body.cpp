// Entities: content, child parts and serialisation of a part tree.
#include "mime/mime_body.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "mime/mime_code.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_environment.h"

namespace mime {

CMimeBody::~CMimeBody() = default;

// Resets both content sources, the reader and the owned bytes, together with the encoded flag. A
// setter that calls this starts from no content.
void CMimeBody::FreeContent() {
  reader_ = nullptr;
  reader_length_ = 0;
  content_.reset();
  content_length_ = 0;
  content_encoded_ = false;
}

void CMimeBody::Clear() {
  parts_.clear();
  // The cursor is put at the end of the now empty list, so FindFirstPart must restart iteration.
  cursor_ = parts_.size();
  FreeContent();
  CMimeHeader::Clear();
}

// This is the room to reserve before Store. Already encoded content counts as it is, reader
// content as line-broken base64 with CRLF room, and other content by its coder's estimate. Each
// part adds its boundary line, b + 6 ("\r\n--" boundary "\r\n"), and the close adds b + 8. With a
// 10-byte boundary and two parts that is 16 + 16 + 18 bytes beyond the parts.
std::uint64_t CMimeBody::GetLength() const {
  std::uint64_t n = CMimeHeader::GetLength();
  if (content_encoded_) {
    n += content_length_;
  } else if (reader_) {
    // Room for CR LF line ends, which the LF form also fits in.
    n += CMimeCodeBase64::LineBrokenSize(reader_length_, 2);
  } else {
    auto coder = MimeEnvironment::Get().CreateCoder(TransferEncodingView());
    coder->SetInput(content_.get(), content_length_, true);
    n += coder->GetEncodeLength();
  }
  if (!parts_.empty()) {
    const std::uint64_t b = BoundaryView().size();
    for (const auto& part : parts_) n += b + 6 + part->GetLength();
    n += b + 8;
  }
  return n;
}

std::int64_t CMimeBody::Store(char* out, std::uint64_t capacity) const {
  return Store(out, capacity, Base64LineEnd::kCrLf);
}

std::int64_t CMimeBody::Store(char* out, std::uint64_t capacity, Base64LineEnd line_end,
                              std::vector<Span>* base64_spans) const {
  return StoreFrom(out, out, capacity, line_end, base64_spans);
}

// `origin` is the start of the whole buffer, so the spans of nested parts are offsets from one
// place. Returns 0 when the header stores nothing, and -1 when a reader comes up short or parts
// lack a boundary.
std::int64_t CMimeBody::StoreFrom(const char* origin, char* out, std::uint64_t capacity,
                                  Base64LineEnd line_end, std::vector<Span>* base64_spans) const {
  const std::int64_t header = CMimeHeader::Store(out, capacity);
  if (header <= 0) return 0;
  std::uint64_t written = static_cast<std::uint64_t>(header);

  if (content_encoded_) {
    // Encoded content is copied as it is, cut at the capacity.
    const std::uint64_t n = std::min<std::uint64_t>(content_length_, capacity - written);
    if (n > 0) std::memcpy(out + written, content_.get(), n);
    written += n;
  } else if (reader_) {
    if (!StoreReadContent(origin, out + written, capacity - written, line_end, base64_spans,
                          &written))
      return -1;
  } else {
    auto coder = MimeEnvironment::Get().CreateCoder(TransferEncodingView());
    coder->SetInput(content_.get(), content_length_, true);
    // Only with LF line ends is a base64 coder switched to LF breaks and its output listed; any
    // other coder gives a null cast.
    auto* base64 =
        line_end == Base64LineEnd::kLf ? dynamic_cast<CMimeCodeBase64*>(coder.get()) : nullptr;
    if (base64) base64->SetLfLineBreaks(true);
    const std::uint64_t n =
        coder->Encode(reinterpret_cast<unsigned char*>(out + written), capacity - written);
    // Only whole lines are listed (a capacity cut leaves a line open).
    if (base64 && base64_spans && n != 0 && out[written + n - 1] == '\n' && base64->LineBreaks())
      base64_spans->push_back(Span{static_cast<std::uint64_t>(out + written - origin), n});
    written += n;
  }

  if (parts_.empty()) return static_cast<std::int64_t>(written);
  const std::string_view boundary = BoundaryView();
  if (boundary.empty()) return -1;
  const std::uint64_t b = boundary.size();
  bool first = true;
  for (const auto& part : parts_) {
    // A part whose boundary line does not fit ends the loop, and the parts after it are dropped.
    if (capacity - written < b + 6) break;
    // The first boundary's leading CRLF takes the place of a CRLF that ends the content, so
    // "hi\r\n" becomes "hi\r\n--b\r\n" and not "hi\r\n\r\n--b\r\n".
    if (first && written >= 2 && out[written - 2] == '\r' && out[written - 1] == '\n') written -= 2;
    first = false;
    std::memcpy(out + written, "\r\n--", 4);
    std::memcpy(out + written + 4, boundary.data(), b);
    std::memcpy(out + written + 4 + b, "\r\n", 2);
    written += b + 6;
    const std::int64_t n =
        part->StoreFrom(origin, out + written, capacity - written, line_end, base64_spans);
    if (n < 0) return -1;
    written += static_cast<std::uint64_t>(n);
  }
  // The closing delimiter is written only when it fits whole.
  if (capacity - written >= b + 8) {
    std::memcpy(out + written, "\r\n--", 4);
    std::memcpy(out + written + 4, boundary.data(), b);
    std::memcpy(out + written + 4 + b, "--\r\n", 4);
    written += b + 8;
  }
  return static_cast<std::int64_t>(written);
}

// A length of 0 means strlen. Null or empty text leaves the body without content and returns 0,
// and -1 means the copy could not be allocated. The old content is freed first in every case.
std::int64_t CMimeBody::SetText(const char* text, std::uint64_t length) {
  FreeContent();
  if (!text) return 0;
  if (length == 0) length = std::strlen(text);
  if (length == 0) return 0;
  unsigned char* copy = new (std::nothrow) unsigned char[length + 1];
  if (!copy) return -1;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  content_.reset(copy);
  content_length_ = length;
  return static_cast<std::int64_t>(length);
}

// Unlike SetText, the old content stays when the bytes are null, empty, too large or cannot be
// copied. The name is set either way.
bool CMimeBody::SetContentFromBytes(std::string_view file_name, const void* bytes,
                                    std::uint64_t length) {
  bool taken = false;
  if (bytes && length > 0 && length < kMaxContentBytes) {
    if (unsigned char* copy = new (std::nothrow) unsigned char[length + 1]) {
      std::memcpy(copy, bytes, length);
      copy[length] = 0;
      FreeContent();
      content_.reset(copy);
      content_length_ = length;
      taken = true;
    }
  }
  NameAfterFile(file_name);
  return taken;
}

bool CMimeBody::SetContentReader(std::string_view file_name, std::uint64_t length,
                                 ContentReader reader) {
  // Accepted only when the part's transfer encoding makes a base64 coder, because StoreReadContent
  // always writes base64.
  const bool base64 =
      dynamic_cast<CMimeCodeBase64*>(
          MimeEnvironment::Get().CreateCoder(TransferEncodingView()).get()) != nullptr;
  const bool taken = base64 && reader && length > 0 && length < kMaxContentBytes;
  if (taken) {
    FreeContent();
    reader_ = std::move(reader);
    reader_length_ = length;
  }
  NameAfterFile(file_name);
  return taken;
}

bool CMimeBody::StoreReadContent(const char* origin, char* out, std::uint64_t capacity,
                                 Base64LineEnd line_end, std::vector<Span>* base64_spans,
                                 std::uint64_t* written) const {
  CMimeCodeBase64 coder;
  coder.SetLfLineBreaks(line_end == Base64LineEnd::kLf);
  std::uint64_t stored = 0;
  const auto encode = [&](const unsigned char* bytes, std::size_t size) {
    coder.SetInput(bytes, size, true);
    stored += coder.Encode(reinterpret_cast<unsigned char*>(out + stored), capacity - stored);
  };
  // Whole lines are encoded from the pieces as they are; the bytes of a
  // line cut between two pieces wait in `line`.
  constexpr std::size_t kLine = 57;
  unsigned char line[kLine];
  std::size_t waiting = 0;
  std::uint64_t read = 0;
  // With pieces of 50 and 70 bytes: the 50 wait, 7 of the 70 fill the line and 57 are encoded, the
  // next 57 are encoded, and 6 wait for the end.
  reader_([&](const unsigned char* bytes, std::size_t size) {
    read += size;
    if (waiting != 0) {
      const std::size_t take = std::min(kLine - waiting, size);
      std::memcpy(line + waiting, bytes, take);
      waiting += take;
      bytes += take;
      size -= take;
      if (waiting < kLine) return;
      encode(line, kLine);
      waiting = 0;
    }
    const std::size_t whole = size / kLine * kLine;
    if (whole != 0) encode(bytes, whole);
    waiting = size - whole;
    if (waiting != 0) std::memcpy(line, bytes + whole, waiting);
  });
  if (waiting != 0) encode(line, waiting);
  // A reader that delivered a different count than announced fails the store, and `written` is
  // left unchanged.
  if (read != reader_length_) return false;
  if (line_end == Base64LineEnd::kLf && base64_spans && stored != 0 && out[stored - 1] == '\n')
    base64_spans->push_back(Span{static_cast<std::uint64_t>(out - origin), stored});
  *written += stored;
  return true;
}

void CMimeBody::NameAfterFile(std::string_view file_name) {
  // Only the backslash splits off a path: "C:\a\b.txt" -> "b.txt", while a forward slash stays in
  // the name.
  const std::size_t slash = file_name.rfind('\\');
  SetName(slash == std::string_view::npos ? file_name : file_name.substr(slash + 1));
}

CMimeBody* CMimeBody::CreatePart(std::string_view media_type) {
  // The new part is kept in parts_, and the caller gets a pointer it does not own.
  parts_.push_back(MimeEnvironment::Get().CreateBodyPart(media_type));
  return parts_.back().get();
}

CMimeBody* CMimeBody::FindFirstPart() {
  cursor_ = 0;
  return GetPart(cursor_);
}

CMimeBody* CMimeBody::FindNextPart() {
  // The cursor stops at parts_.size(), so calls past the end keep it there.
  if (cursor_ < parts_.size()) ++cursor_;
  return GetPart(cursor_);
}

}  // namespace mime
