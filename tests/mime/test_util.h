// Helpers of the MIME tests: running a coder into a string, and a guard that
// puts the process-wide environment back after a test.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/mime.h"
#include "tests/support/scoped_time_zone.h"

namespace mime_test {

inline std::string Run(mime::CMimeCodeBase& coder, std::string_view input, bool encode) {
  coder.SetInput(input, encode);
  std::vector<unsigned char> out(coder.GetOutputLength() + 1);
  const std::size_t n = coder.GetOutput(out.data(), coder.GetOutputLength());
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}
inline std::string Encode(mime::CMimeCodeBase& coder, std::string_view input) {
  return Run(coder, input, true);
}
inline std::string Decode(mime::CMimeCodeBase& coder, std::string_view input) {
  return Run(coder, input, false);
}

// Output with room to spare, to compare with the estimate.
inline std::size_t EncodedSizeWithRoom(mime::CMimeCodeBase& coder, std::string_view input) {
  coder.SetInput(input, true);
  std::vector<unsigned char> out(input.size() * 8 + 256);
  return coder.Encode(out.data(), out.size());
}

inline std::string Base64(std::string_view input, bool line_breaks = true) {
  mime::CMimeCodeBase64 coder;
  coder.SetLineBreaks(line_breaks);
  return Encode(coder, input);
}

inline std::string QP(std::string_view input,
                      mime::CMimeCodeQP::Mode mode = mime::CMimeCodeQP::kBodyText) {
  mime::CMimeCodeQP coder;
  coder.SetMode(mode);
  return Encode(coder, input);
}

class EnvironmentGuard {
 public:
  EnvironmentGuard() { mime::MimeEnvironment::Get().Reset(); }
  ~EnvironmentGuard() { mime::MimeEnvironment::Get().Reset(); }
};

// Splits on CRLF (the pieces without it).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = text.find("\r\n", i);
    if (j == std::string::npos) {
      lines.push_back(text.substr(i));
      return lines;
    }
    lines.push_back(text.substr(i, j - i));
    i = j + 2;
  }
}

// Sets TZ for the life of the object and puts the old value back.
using ScopedTimeZone = testing_support::ScopedTimeZone;

// Serialises into a buffer of exactly GetLength bytes.
inline std::string StoreExact(const mime::CMimeHeader& entity, std::int64_t* result = nullptr) {
  const std::uint64_t length = entity.GetLength();
  std::unique_ptr<char[]> buffer(new char[length + 1]);
  const std::int64_t n = entity.Store(buffer.get(), length);
  if (result) *result = n;
  return n > 0 ? std::string(buffer.get(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace mime_test
