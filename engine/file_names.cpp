#include "engine/file_names.h"

#include "sys/utf16.h"

namespace engine {

std::string CleanFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '\n': case '\r': case '/': case ':': case '*':
      case '?': case '<': case '>': case '|': case '\\':
        c = ' ';
        break;
      default:
        break;
    }
  }
  return out;
}

std::string TruncateUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t end = 0;
  while (end < text.size()) {
    size_t len = sys::Utf8SequenceLength(text, end);
    if (len == 0) len = 1;
    if (end + len > max_bytes) break;
    end += len;
  }
  return std::string(text.substr(0, end));
}

std::string SafeDirectoryName(std::string_view component) {
  std::string name = TruncateUtf8(CleanFileName(component), kMaxFileNameBytes);
  if (name.empty() || name == "." || name == "..") return "_";
  return name;
}

std::string OutputFileName(std::string_view name, unsigned long long index,
                           std::string_view extension) {
  std::string suffix = std::to_string(index) + std::string(extension);
  size_t room = suffix.size() < kMaxFileNameBytes ? kMaxFileNameBytes - suffix.size() : 0;
  return TruncateUtf8(CleanFileName(name), room) + suffix;
}

}  // namespace engine
