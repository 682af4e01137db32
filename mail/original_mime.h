// A mail that Notes kept as MIME, written under the header fields the
// writer builds: its own body (Content- fields, content, parts, pictures
// and attached files) is carried unchanged, read with the MIME library.
#pragma once

#include <string>
#include <string_view>

#include "mime/mime.h"

namespace mail::detail {

class OriginalMime {
 public:
  // Reads the message (header and body).
  explicit OriginalMime(std::string_view message);
  OriginalMime(const OriginalMime&) = delete;
  OriginalMime& operator=(const OriginalMime&) = delete;

  // Whether some part of the message carries a file of this name (the
  // filename of its Content-Disposition or the name of its Content-Type),
  // so that the document's attachment of that name need not be added.
  bool CarriesFile(std::string_view name) const;

  // Puts the body into `message`, whose other header fields are set. With
  // `more_parts` false it becomes the message's own body: its Content-
  // fields follow the others. With `more_parts` true the message is a
  // multipart/mixed that takes further parts after it: a multipart/mixed
  // original lends its own parts and boundary, any other becomes the first
  // part, under a boundary that its bytes do not hold. Takes the body out
  // of this object: call once.
  void PutInto(mime::CMimeMessage& message, bool more_parts);

 private:
  std::string_view bytes_;
  mime::CMimeMessage original_;
};

// The text that stands for a message kept as MIME where only a text goes
// (a task's description): its first text/plain part that is not an attached
// file, else its first such text/html part, as HTML. The content is decoded
// and converted from its charset to UTF-8. Empty when it has neither.
struct OriginalText {
  std::string Text;
  bool IsHtml = false;
};
OriginalText ReadOriginalText(std::string_view message);

}  // namespace mail::detail
