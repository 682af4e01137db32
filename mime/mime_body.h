// A MIME entity (RFC 2045, RFC 2046): a header, content bytes and an ordered
// list of child parts that it owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/mime_header.h"

namespace mime {

// Content at or above this size is not taken by SetContentFromBytes.
inline constexpr std::uint64_t kMaxContentBytes = 31457280;
// Multiparts nested deeper than this are read as content by Load.
inline constexpr int kMaxLoadDepth = 32;

// How the lines of base64 content end when an entity is stored: CR LF as
// RFC 2045 has them, or LF alone for an output that keeps LF line ends (an
// RFC 4155 MBOX file), which then needs no rewriting of the encoded bytes.
enum class Base64LineEnd { kCrLf, kLf };

// Content that is not held: a reader hands its bytes to `put` piece by
// piece when the entity is stored. It may throw; Store passes it on.
using ContentPut = std::function<void(const unsigned char* bytes, std::size_t size)>;
using ContentReader = std::function<void(const ContentPut& put)>;

class CMimeBody : public CMimeHeader {
 public:
  CMimeBody() = default;
  CMimeBody(const CMimeBody&) = delete;
  CMimeBody& operator=(const CMimeBody&) = delete;
  ~CMimeBody() override;

  // Deletes all child parts, frees the content and removes all fields.
  void Clear() override;
  // Header length + content coder estimate + for each part (boundary length
  // + 6 + the part's length) + boundary length + 8. Never below Store.
  std::uint64_t GetLength() const override;
  // The header, the content through the coder named by the
  // Content-Transfer-Encoding field, and then the parts: for each, CRLF "--"
  // boundary CRLF and the part (for the first, a CRLF that ends the bytes
  // written so far is stepped over first); after the last, CRLF "--"
  // boundary "--" CRLF. Returns the bytes written: 0 when the header does
  // not fit, -1 when there are parts but no boundary (here or in a part).
  std::int64_t Store(char* out, std::uint64_t capacity) const override;
  // Store with the lines of base64 content, here and in every part, ending
  // as `line_end` says; everything else is stored alike. With LF line ends
  // and `base64_spans`, each base64 content written (whole LF lines of the
  // base64 alphabet: no CR, no blank) is listed there by its offset from
  // `out` and its size, in order.
  struct Span {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
  };
  std::int64_t Store(char* out, std::uint64_t capacity, Base64LineEnd line_end,
                     std::vector<Span>* base64_spans = nullptr) const;
  // Reads a whole entity (a message or a part): the header (see
  // CMimeHeader::Load), then either the content, kept as it stands (still
  // transfer-encoded: Store writes it back unchanged, GetDecodedContent
  // decodes it), or, for a multipart with a boundary, its parts, split at
  // the delimiter lines "--" boundary and read in turn. The text before the
  // first delimiter becomes the content; the text after the closing one is
  // dropped; a last part without a closing delimiter ends with the bytes.
  // Multiparts nested deeper than kMaxLoadDepth are kept as content.
  // Returns the bytes read.
  std::size_t Load(std::string_view bytes) override;

  // Replaces the content with a copy of the text (length 0: up to the
  // terminating zero), followed by a zero byte. Returns the length, or -1
  // when memory runs out (the body is then without content).
  std::int64_t SetText(const char* text, std::uint64_t length = 0);
  std::int64_t SetText(std::string_view text) {
    return text.empty() ? SetText("", 0) : SetText(text.data(), text.size());
  }
  // When the length is above 0 and below kMaxContentBytes, replaces the
  // content with a copy of the bytes (and a zero byte); otherwise the
  // content stays. Then names the part (SetName) with the file name after
  // its last "\". Returns whether the bytes became the content.
  bool SetContentFromBytes(std::string_view file_name, const void* bytes, std::uint64_t length);
  // Names the part as SetContentFromBytes does and gives it `length` bytes
  // that `reader` reads only when the part is stored, encoded as they come
  // in, so that a large file is never held whole. For base64 parts only
  // (their Content-Transfer-Encoding set first): for any other, or when the
  // length is 0 or at or above kMaxContentBytes, returns false and the
  // content stays. Store fails (-1) when the reader gives another number of
  // bytes. GetContent and GetContentLength do not count such content.
  bool SetContentReader(std::string_view file_name, std::uint64_t length, ContentReader reader);
  const unsigned char* GetContent() const { return content_.get(); }
  std::uint64_t GetContentLength() const { return content_length_; }
  // Whether the content is still transfer-encoded (as Load read it).
  bool IsContentEncoded() const { return content_encoded_; }
  // The content decoded by the coder the Content-Transfer-Encoding names
  // when it is still encoded; else the content as it is.
  std::string GetDecodedContent() const;

  // Creates a part for the media type through the environment, appends it
  // and returns it; this body owns it.
  CMimeBody* CreatePart(std::string_view media_type = {});
  // Appends a part made elsewhere; this body owns it.
  CMimeBody* AppendPart(std::unique_ptr<CMimeBody> part);
  // Takes the content and the parts of `other`, which keeps its fields
  // and is left without content and parts; this body's own are dropped.
  void TakeContentAndParts(CMimeBody& other);
  std::size_t GetPartCount() const { return parts_.size(); }
  CMimeBody* GetPart(std::size_t index) const {
    return index < parts_.size() ? parts_[index].get() : nullptr;
  }
  // Part enumeration with a cursor: the first part (or null), then the next
  // one after each call (null at the end).
  CMimeBody* FindFirstPart();
  CMimeBody* FindNextPart();

 private:
  void FreeContent();
  // Store's work; spans are counted from `origin`, the start of the whole
  // output.
  std::int64_t StoreFrom(const char* origin, char* out, std::uint64_t capacity,
                         Base64LineEnd line_end, std::vector<Span>* base64_spans) const;
  // Names the part (SetName) after the file name's part after its last "\".
  void NameAfterFile(std::string_view file_name);
  std::size_t LoadEntity(std::string_view bytes, int depth);
  void SetEncodedContent(std::string_view encoded);

  // The read content's encoding into `out`, adding its size to `*written`;
  // false when the reader gave another number of bytes than it said.
  bool StoreReadContent(const char* origin, char* out, std::uint64_t capacity,
                        Base64LineEnd line_end, std::vector<Span>* base64_spans,
                        std::uint64_t* written) const;

  std::unique_ptr<unsigned char[]> content_;
  std::uint64_t content_length_ = 0;
  // Content read when stored (SetContentReader), and its size.
  ContentReader reader_;
  std::uint64_t reader_length_ = 0;
  bool content_encoded_ = false;
  std::vector<std::unique_ptr<CMimeBody>> parts_;
  std::size_t cursor_ = 0;
};

}  // namespace mime
