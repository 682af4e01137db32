// Reading a run log back in tests: UTF-16LE to UTF-8, with the run's times
// and folders masked so that a log can be compared with a golden file.
#pragma once

#include <cctype>
#include <string>

#include "sys/utf16.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// The UTF-8 text of UTF-16LE bytes (no surrogate pairs expected in logs).
inline std::string Utf16LEToUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit =
        static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    sys::AppendUtf8(out, unit);
  }
  return out;
}

// Replaces each run time, six numbers "D-M-Y-h-m-s" (or "D-M-Y::h-m-s"),
// with <time>.
inline std::string MaskTimes(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    int numbers = 0;
    while (numbers < 6) {
      size_t digits = j;
      while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
      if (digits == j) break;
      j = digits;
      if (++numbers == 6) break;
      if (numbers == 3 && text.compare(j, 2, "::") == 0)
        j += 2;
      else if (j < text.size() && text[j] == '-')
        ++j;
      else
        break;
    }
    if (numbers == 6) {
      out += "<time>";
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The log's text after its byte-order mark, with every run time replaced
// by <time> and `folder` by <dir>/.
inline std::string MaskedLogText(const std::string& log_path, const std::string& folder) {
  std::string bytes = ReadFileBytes(log_path);
  if (bytes.rfind("\xFF\xFE", 0) != 0) return "<no byte-order mark>";
  std::string text = Utf16LEToUtf8(bytes.substr(2));
  text = MaskTimes(text);
  size_t pos;
  while ((pos = text.find(folder)) != std::string::npos) text.replace(pos, folder.size(), "<dir>/");
  return text;
}

}  // namespace testing_support
