// The plain coder: a bounded copy in both directions.
#include "mime/mime_code.h"

#include <algorithm>
#include <cstring>

namespace mime {

// A plain copy is exactly as long as its input, so both estimates are exact.
std::size_t CMimeCodeBase::GetEncodeLength() const { return input_length_; }

std::size_t CMimeCodeBase::GetDecodeLength() const { return input_length_; }

std::size_t CMimeCodeBase::Encode(unsigned char* out, std::size_t capacity) const {
  // Capped by capacity: 10 input bytes with room for 4 copy the first 4 and return 4.
  const std::size_t n = std::min(input_length_, capacity);
  if (n != 0) std::memcpy(out, input_, n);
  return n;
}

std::size_t CMimeCodeBase::Decode(unsigned char* out, std::size_t capacity) {
  // The qualified call keeps the plain copy even where a derived coder overrides Encode.
  return CMimeCodeBase::Encode(out, capacity);
}

}  // namespace mime
