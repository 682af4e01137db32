// The plain content coder and the base of every coder: a short-lived object
// that takes its input, estimates its output length, and writes into a
// caller-owned buffer of a given capacity. The plain coder copies bytes
// unchanged in both directions ("7bit", "8bit" and every unknown transfer
// encoding).
#pragma once

#include <cstddef>
#include <string_view>

namespace mime {

class CMimeCodeBase {
 public:
  CMimeCodeBase() = default;
  virtual ~CMimeCodeBase() = default;

  // The bytes to code (not copied: they must outlive the coder) and the
  // direction: true encodes, false decodes.
  void SetInput(const void* input, std::size_t length, bool encode) {
    input_ = static_cast<const unsigned char*>(input);
    input_length_ = input ? length : 0;
    encode_ = encode;
  }
  void SetInput(std::string_view input, bool encode) {
    SetInput(input.data(), input.size(), encode);
  }

  // The estimate and the output of the direction chosen by SetInput.
  std::size_t GetOutputLength() const { return encode_ ? GetEncodeLength() : GetDecodeLength(); }
  std::size_t GetOutput(unsigned char* out, std::size_t capacity) {
    return encode_ ? Encode(out, capacity) : Decode(out, capacity);
  }

  // Output-length estimates; never below what Encode or Decode write.
  virtual std::size_t GetEncodeLength() const;
  virtual std::size_t GetDecodeLength() const;
  // Write at most `capacity` bytes and return how many were written. With
  // too little room the output is the prefix of the full output that fits.
  virtual std::size_t Encode(unsigned char* out, std::size_t capacity) const;
  virtual std::size_t Decode(unsigned char* out, std::size_t capacity);

 protected:
  const unsigned char* input_ = nullptr;
  std::size_t input_length_ = 0;
  bool encode_ = true;
};

}  // namespace mime
