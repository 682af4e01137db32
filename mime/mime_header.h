// A MIME header: an ordered list of fields (RFC 5322 section 2.2, RFC 2045).
// Field names are matched without case; new fields go at the end and a
// replaced field keeps its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mime/mime_field.h"

namespace mime {

// Index of a Content-Type in the media-type table (GetMediaType).
enum MediaType : int {
  kMediaText = 0,
  kMediaImage,
  kMediaAudio,
  kMediaVideo,
  kMediaApplication,
  kMediaMultipart,
  kMediaMessage,
  kMediaUnknown
};

class CMimeHeader {
 public:
  CMimeHeader() = default;
  CMimeHeader(const CMimeHeader&) = default;
  CMimeHeader& operator=(const CMimeHeader&) = default;
  virtual ~CMimeHeader();

  // Removes all fields.
  virtual void Clear();
  // Sum of the field lengths + 2; never below what Store writes.
  virtual std::uint64_t GetLength() const;
  // The fields in order, then CRLF (the empty line). When a field or the
  // empty line does not fit, the header writes nothing and returns 0.
  virtual std::int64_t Store(char* out, std::uint64_t capacity) const;
  // Reads the header at the start of `bytes` (RFC 5322 section 2.2): one
  // field per line, lines ending in CR LF or LF alone, up to and including
  // the empty line. Replaces every field. A folded value keeps its line
  // breaks (Store writes it back folded alike); names and values lose the
  // white space around them; a line that is no field is passed over; fields
  // of the same name are all kept. Returns the bytes read.
  virtual std::size_t Load(std::string_view bytes);

  // A field with empty charset, through SetField.
  void SetFieldValue(std::string_view name, std::string_view value);
  // Replaces the name, value and charset of the field of that name, or
  // appends the field.
  void SetField(const CMimeField& field);
  // Removes every field of that name.
  void RemoveField(std::string_view name);
  // The first field of that name, or null.
  CMimeField* GetField(std::string_view name);
  const CMimeField* GetField(std::string_view name) const;
  // The value of the first field of that name, or empty.
  std::string GetFieldValue(std::string_view name) const;
  const std::vector<CMimeField>& GetFields() const { return fields_; }

  // The parameter's value without surrounding quotes, or empty.
  std::string GetParameter(std::string_view field_name, std::string_view parameter) const;
  // The "boundary" parameter of Content-Type.
  std::string GetBoundary() const;
  // The same, as a view into the field (valid until the header changes).
  std::string_view BoundaryView() const;

  // Sets the Content-Type parameter charset (default "UTF-8"); without a
  // Content-Type, appends "Content-Type: text/plain" with the parameter.
  void SetCharset(std::string_view charset = "UTF-8");
  // Makes a new boundary "__=_Part_Boundary_NNN_RRRRRR.RRRRRR": NNN the
  // process-wide part counter (1 to 9, then 1 again), the R digits two
  // pseudo-random numbers seeded with the time and the header's address.
  void SetBoundary();
  // Sets the boundary parameter. A Content-Type that is not multipart
  // becomes "multipart/mixed" (dropping its parameters); without a
  // Content-Type, "multipart/mixed" with the parameter is appended.
  void SetBoundary(std::string_view boundary);
  // Sets the Content-Type parameter name to the file name; without a
  // Content-Type, appends one whose value comes from the file's extension
  // (application/octet-stream when it has none or an unknown one).
  void SetName(std::string_view file_name);

  // The Content-Type value up to its first "/" (all of it when there is
  // none); "text" without a Content-Type.
  std::string GetMainType() const;
  // The index of the first media type that the Content-Type value begins
  // with; kMediaText without a Content-Type, kMediaUnknown when none matches.
  int GetMediaType() const;
  // The Content-Transfer-Encoding value, or empty.
  std::string GetTransferEncoding() const;
  // The same, as a view into the field (valid until the header changes).
  std::string_view TransferEncodingView() const;

 protected:
  std::vector<CMimeField> fields_;
};

// The media type of a file name's extension, for SetName.
std::string_view MediaTypeForFileName(std::string_view file_name);

}  // namespace mime
