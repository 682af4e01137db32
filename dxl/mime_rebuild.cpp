/*
 * Reassembles a mail's MIME message. It writes the RFC 822 header lines that the top part does not
 * override, then each part's boundary, headers and content. A part whose content only names an
 * attached file gets that file's bytes in base64 instead. With several parts, DelimitersMatch
 * reparses the result with the MIME library and checks every delimiter against the declared
 * boundaries and the entity count.
 */
#include "dxl/mime_rebuild.h"

#include <set>

#include "mime/mime.h"
#include "mime/mime_char.h"
#include "mime/mime_code_base64.h"

namespace dxl {
namespace {

// Strips MIME white space at both ends; it is used for field names and for delimiter lines, which
// may carry their line end.
std::string_view TrimmedLine(std::string_view text) {
  while (!text.empty() && mime::IsMimeSpace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && mime::IsMimeSpace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// A line without a colon gives an empty name.
std::string_view FieldName(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : TrimmedLine(line.substr(0, colon));
}

// The part's header lines without any Content-Transfer-Encoding field (and
// its folded lines), with "Content-Transfer-Encoding: base64" before the
// empty line that ends them.
std::string HeadersForBase64(std::string_view headers) {
  std::string out;
  bool dropping = false;
  for (size_t at = 0; at < headers.size();) {
    const size_t lf = headers.find('\n', at);
    const size_t next = lf == std::string_view::npos ? headers.size() : lf + 1;
    const std::string_view line = headers.substr(at, next - at);
    at = next;
    // A blank line ends the header block; nothing after it is copied, and the base64 field is
    // added in its place.
    if (TrimmedLine(line).empty()) break;
    // A folded line keeps the decision of the field it continues, so a folded
    // Content-Transfer-Encoding value is dropped along with that field.
    const bool folded = line.front() == ' ' || line.front() == '\t';
    if (!folded) dropping = mime::EqualsNoCase(FieldName(line), "Content-Transfer-Encoding");
    if (!dropping) out += line;
  }
  // A last line without a line end gets CR LF, so that the added field starts its own line.
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  return out;
}

std::string Base64Lines(std::string_view bytes) {
  const std::string flat = mime::EncodeBase64Text(bytes);
  std::string out;
  out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
  // Splits the base64 text into lines of at most 76 characters, each ending in CR LF: 200
  // characters give lines of 76, 76 and 48.
  for (size_t at = 0; at < flat.size(); at += 76) {
    out.append(flat, at, 76);
    out += "\r\n";
  }
  return out;
}

// A part's content that is only the name of an attached file.
std::string_view FileNameContent(std::string_view content) {
  std::string_view name = content;
  while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
  if (name.empty() || name.size() > 255 || name.find_first_of("\r\n") != std::string_view::npos)
    return {};
  return name;
}

// Recurses through the entity tree, counting every entity below the root and collecting the
// boundary of every multipart entity, the root included.
void CollectBoundaries(const mime::CMimeBody& entity, std::set<std::string>& boundaries,
                       size_t& entities) {
  if (entity.GetMediaType() == mime::kMediaMultipart && !entity.GetBoundary().empty())
    boundaries.insert(entity.GetBoundary());
  for (size_t i = 0; i < entity.GetPartCount(); ++i) {
    ++entities;
    CollectBoundaries(*entity.GetPart(i), boundaries, entities);
  }
}

// Whether the parts' delimiters open exactly the entities of the message.
bool DelimitersMatch(const std::string& message, const std::vector<std::string_view>& delimiters) {
  mime::CMimeBody root;
  root.Load(message);
  // A message whose top entity is not multipart with a boundary never matches.
  if (root.GetMediaType() != mime::kMediaMultipart || root.GetBoundary().empty()) return false;
  std::set<std::string> boundaries;
  size_t entities = 0;
  CollectBoundaries(root, boundaries, entities);
  size_t opened = 0;
  for (std::string_view delimiter : delimiters) {
    std::string_view text = TrimmedLine(delimiter);
    // A delimiter must start with "--" and have at least one more character.
    if (text.size() < 3 || text.compare(0, 2, "--") != 0) return false;
    text.remove_prefix(2);
    // The opening delimiter of a declared boundary counts as one opened entity.
    if (boundaries.count(std::string(text))) {
      ++opened;
      continue;
    }
    // Any other delimiter must be the closing form "--b--" of a declared boundary; it opens
    // nothing, and anything else fails.
    if (text.size() < 3 || text.compare(text.size() - 2, 2, "--") != 0 ||
        !boundaries.count(std::string(text.substr(0, text.size() - 2))))
      return false;
  }
  // For example, multipart/mixed holding a text part and an attachment has two entities and needs
  // exactly two opening delimiters.
  return opened > 0 && opened == entities;
}

}  // namespace

MimeRebuild RebuildMimeMessage(const MimeRebuildInput& input) {
  MimeRebuild result;
  if (input.Parts.empty()) {
    result.Problem = "it has no MIME part items";
    return result;
  }
  // The top part's own header fields win over RFC 822 items of the same
  // name (Content-Type, MIME-Version).
  mime::CMimeHeader top;
  // The top part's headers are loaded only to skip RFC 822 lines of the same field name.
  top.Load(input.Parts.front().Headers);
  std::string message;
  for (const std::string& line : input.HeaderLines) {
    if (top.GetField(FieldName(line))) continue;
    message += line;
  }
  // With no top part headers, the empty line that ends the message header is added here; otherwise
  // the top part's own header lines, which end in an empty line, close it.
  if (input.Parts.front().Headers.empty()) message += "\r\n";

  std::vector<std::string_view> delimiters;
  size_t kept = 0;
  for (size_t i = 0; i < input.Parts.size(); ++i) {
    const MimePartItem& part = input.Parts[i];
    // Only the first part, which is the top of the message, may have no boundary.
    if (i > 0 && part.Boundary.empty()) {
      result.Problem = "a MIME part after the first opens with no boundary";
      return result;
    }
    std::string headers(part.Headers);
    std::string content(part.Content);
    const std::string_view file = FileNameContent(part.Content);
    std::optional<MimeRebuildInput::AttachedFile> attached;
    // The callback is asked only when a Files callback is given and the content looks like a file
    // name.
    if (!file.empty() && input.Files) attached = input.Files(file);
    if (attached) {
      mime::CMimeHeader header;
      header.Load(part.Headers);
      // The part's header must give that same name, either as the Content-Disposition filename or
      // as the Content-Type name.
      const bool named = header.GetParameter("Content-Disposition", "filename") == file ||
                         header.GetParameter("Content-Type", "name") == file;
      // The part is left out entirely, delimiter included, and its file is reported; the file is
      // never read here.
      if (!named || attached->Size >= mime::kMaxContentBytes) {
        result.FilesLeftAttached.push_back(
            {std::string(file), named ? "is larger than a message carries (" +
                                            std::to_string(attached->Size) + " bytes)"
                                      : "does not name the file it is held in"});
        continue;
      }
      // Only here is the file's content read, and the part's transfer encoding becomes base64.
      headers = HeadersForBase64(part.Headers);
      content = Base64Lines(attached->Read());
    }
    if (!part.Boundary.empty()) {
      // The line break before a delimiter belongs to the delimiter.
      if (!message.empty() && message.back() != '\n') message += "\r\n";
      message += part.Boundary;
      delimiters.push_back(part.Boundary);
    }
    message += headers;
    message += content;
    ++kept;
  }
  // This happens only when every part was left out for its attached file.
  if (kept == 0) {
    result.Problem = "its only MIME part is held in an attached file";
    return result;
  }
  // A single part is taken without reparsing.
  if (input.Parts.size() > 1 && !DelimitersMatch(message, delimiters)) {
    result.Problem =
        "its MIME part items do not make the multipart message its Content-Type declares";
    return result;
  }
  result.Message = std::move(message);
  return result;
}

}  // namespace dxl
