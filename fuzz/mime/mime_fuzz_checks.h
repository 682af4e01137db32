// The checks behind the MIME fuzz targets, also replayed by the unit tests
// over the seed corpus and the saved crash inputs. Each returns an empty
// string when every property holds, else what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mime_fuzz {

// First byte picks a decoder (base64, quoted-printable, encoded words, a
// header-field coder with or without folding); the rest is its input. Every
// decode goes into a heap buffer of exactly its estimate. The input also
// goes through the matching encoder and must decode back unchanged.
std::string CheckDecoders(const std::uint8_t* data, std::size_t size);

// First two bytes pick a field coder, a charset, folding and the default
// charset; the rest is the field value. Encoding into a buffer of exactly the
// estimate must produce the whole output, and decoding it must stay inside
// its estimate; a value without "=?" that is one word comes back unchanged.
std::string CheckFieldCoders(const std::uint8_t* data, std::size_t size);

// The bytes drive the building of a message (fields, charsets, contents,
// transfer encodings, nested parts, boundaries); its GetLength must cover
// Store, which must stay inside a buffer of exactly that size and of any
// smaller size.
std::string CheckEntities(const std::uint8_t* data, std::size_t size);

}  // namespace mime_fuzz
