// Reading a run log back in tests: UTF-16LE to UTF-8, with the run's times
// and folders masked so that a log can be compared with a golden file.
#pragma once

#include <regex>
#include <string>

#include "sys/utf16.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// The UTF-8 text of UTF-16LE bytes (no surrogate pairs expected in logs).
inline std::string Utf16LEToUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<unsigned char>(bytes[i]) |
                    (static_cast<unsigned char>(bytes[i + 1]) << 8);
    sys::AppendUtf8(out, unit);
  }
  return out;
}

// The log's text after its byte-order mark, with every run time replaced
// by <time> and `folder` by <dir>/.
inline std::string MaskedLogText(const std::string& log_path, const std::string& folder) {
  std::string bytes = ReadFileBytes(log_path);
  if (bytes.rfind("\xFF\xFE", 0) != 0) return "<no byte-order mark>";
  std::string text = Utf16LEToUtf8(bytes.substr(2));
  text = std::regex_replace(text, std::regex(R"(\d+-\d+-\d+(-|::)\d+-\d+-\d+)"), "<time>");
  size_t pos;
  while ((pos = text.find(folder)) != std::string::npos) text.replace(pos, folder.size(), "<dir>/");
  return text;
}

}  // namespace testing_support
