// Reading entities: a stored message taken apart into header fields,
// decoded content and parts, so that a writer can carry it further.
#include "mime/mime_body.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "mime/mime_char.h"
#include "mime/mime_code.h"
#include "mime/mime_environment.h"

namespace mime {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsMimeSpace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && IsMimeSpace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// One line of `bytes` from `begin`: its text without the line end, and
// where the next line starts (bytes.size() + 1 after the last line).
struct Line {
  std::string_view Text;
  std::size_t Next;
};

Line LineAt(std::string_view bytes, std::size_t begin) {
  const std::size_t lf = bytes.find('\n', begin);
  const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
  std::string_view text = bytes.substr(begin, end - begin);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return {text, lf == std::string_view::npos ? bytes.size() + 1 : lf + 1};
}

// Where the line break in front of `line_begin` starts (it belongs to the
// delimiter that follows it, RFC 2046 section 5.1.1).
std::size_t BeforeLineBreak(std::string_view bytes, std::size_t line_begin) {
  std::size_t end = line_begin;
  if (end > 0 && bytes[end - 1] == '\n') --end;
  if (end > 0 && bytes[end - 1] == '\r') --end;
  return end;
}

}  // namespace

std::size_t CMimeHeader::Load(std::string_view bytes) {
  fields_.clear();
  // The field being read: its value grows by its folded lines and is set
  // once complete, so that many folded lines cost no more than one.
  std::string value;
  const auto finish_field = [&] {
    if (!fields_.empty()) fields_.back().SetValue(Trimmed(value));
    value.clear();
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Line line = LineAt(bytes, at);
    at = std::min(line.Next, bytes.size());
    if (line.Text.empty()) break;
    if (IsBlank(line.Text.front())) {
      // A folded line continues the field before it.
      if (!fields_.empty()) {
        value += "\r\n";
        value += line.Text;
      }
      continue;
    }
    const std::size_t colon = line.Text.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trimmed(line.Text.substr(0, colon));
    if (name.empty()) continue;
    finish_field();
    fields_.emplace_back(name, std::string_view());
    value.assign(line.Text.substr(colon + 1));
  }
  finish_field();
  return at;
}

void CMimeHeader::RemoveField(std::string_view name) {
  std::erase_if(fields_, [&](const CMimeField& f) { return EqualsNoCase(f.GetName(), name); });
}

std::size_t CMimeBody::Load(std::string_view bytes) { return LoadEntity(bytes, 0); }

void CMimeBody::SetEncodedContent(std::string_view encoded) {
  FreeContent();
  if (encoded.empty()) return;
  std::unique_ptr<unsigned char[]> copy(new unsigned char[encoded.size() + 1]);
  std::memcpy(copy.get(), encoded.data(), encoded.size());
  copy[encoded.size()] = 0;
  content_ = std::move(copy);
  content_length_ = encoded.size();
  content_encoded_ = true;
}

std::string CMimeBody::GetDecodedContent() const {
  const char* bytes = reinterpret_cast<const char*>(content_.get());
  if (!content_encoded_) return std::string(bytes ? bytes : "", content_length_);
  auto coder = MimeEnvironment::Get().CreateCoder(Trimmed(GetTransferEncoding()));
  coder->SetInput(content_.get(), content_length_, false);
  std::string out(coder->GetOutputLength(), '\0');
  out.resize(coder->GetOutput(reinterpret_cast<unsigned char*>(out.data()), out.size()));
  return out;
}

std::size_t CMimeBody::LoadEntity(std::string_view bytes, int depth) {
  Clear();
  const std::size_t header = CMimeHeader::Load(bytes);
  const std::string_view body = bytes.substr(header);
  const std::string boundary = GetMediaType() == kMediaMultipart ? GetBoundary() : std::string();
  if (boundary.empty() || depth >= kMaxLoadDepth) {
    SetEncodedContent(body);
    return bytes.size();
  }

  const std::string delimiter = "--" + boundary;
  std::optional<std::size_t> part_begin;
  std::optional<std::size_t> preamble_end;
  auto add_part = [&](std::size_t begin, std::size_t end) {
    CMimeBody* part = CreatePart();
    part->LoadEntity(body.substr(begin, end - begin), depth + 1);
  };
  for (std::size_t at = 0; at <= body.size();) {
    const Line line = LineAt(body, at);
    if (line.Text.size() >= delimiter.size() &&
        line.Text.compare(0, delimiter.size(), delimiter) == 0) {
      std::string_view rest = line.Text.substr(delimiter.size());
      const bool closing = rest.size() >= 2 && rest.compare(0, 2, "--") == 0;
      if (closing) rest.remove_prefix(2);
      if (Trimmed(rest).empty()) {
        const std::size_t end = BeforeLineBreak(body, at);
        if (part_begin) {
          add_part(*part_begin, end);
        } else if (!preamble_end) {
          preamble_end = end;
        }
        part_begin.reset();
        if (closing) break;
        part_begin = std::min(line.Next, body.size());
      }
    }
    at = line.Next;
  }
  if (part_begin) add_part(*part_begin, body.size());
  if (!preamble_end) {
    // No delimiter at all: the whole body is content.
    SetEncodedContent(body);
    return bytes.size();
  }
  SetEncodedContent(body.substr(0, *preamble_end));
  return bytes.size();
}

CMimeBody* CMimeBody::AppendPart(std::unique_ptr<CMimeBody> part) {
  parts_.push_back(std::move(part));
  return parts_.back().get();
}

void CMimeBody::TakeContentAndParts(CMimeBody& other) {
  content_ = std::move(other.content_);
  content_length_ = other.content_length_;
  content_encoded_ = other.content_encoded_;
  reader_ = std::move(other.reader_);
  reader_length_ = other.reader_length_;
  other.reader_ = nullptr;
  other.reader_length_ = 0;
  other.content_length_ = 0;
  other.content_encoded_ = false;
  parts_ = std::move(other.parts_);
  other.parts_.clear();
  cursor_ = 0;
  other.cursor_ = 0;
}

}  // namespace mime
