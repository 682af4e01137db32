// Text in the platform's multibyte character set (LMBCS), as UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dxl {

class LmbcsText {
 public:
  LmbcsText();
  ~LmbcsText();
  LmbcsText(const LmbcsText&) = delete;
  LmbcsText& operator=(const LmbcsText&) = delete;

  // Printable ASCII is the same in LMBCS and stays as it is; anything else
  // goes through ICU's LMBCS-1 converter, and a sequence it cannot map
  // becomes U+FFFD.
  std::string ToUtf8(std::string_view lmbcs);

 private:
  struct Converter;
  std::unique_ptr<Converter> converter_;  // opened at the first non-ASCII text
};

}  // namespace dxl
