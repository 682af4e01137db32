/*
 * Converts LMBCS text to UTF-8. Printable ASCII is returned unconverted, and the ICU converter is
 * opened only once per LmbcsText, at the first text that needs it.
 */
#include "dxl/lmbcs_text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace dxl {

struct LmbcsText::Converter {
  UConverter* Handle = nullptr;
  Converter() {
    UErrorCode status = U_ZERO_ERROR;
    Handle = ucnv_open("LMBCS-1", &status);
    // Throws when ICU has no LMBCS-1 converter, so ToUtf8 can throw at the first text that is not
    // printable ASCII.
    if (U_FAILURE(status) || !Handle)
      throw std::runtime_error(std::string("ICU has no LMBCS-1 converter: ") + u_errorName(status));
  }
  ~Converter() { ucnv_close(Handle); }
};

LmbcsText::LmbcsText() = default;
LmbcsText::~LmbcsText() = default;

std::string LmbcsText::ToUtf8(std::string_view lmbcs) {
  bool printable_ascii = true;
  for (unsigned char c : lmbcs)
    if (c < 0x20 || c > 0x7E) {
      printable_ascii = false;
      break;
    }
  if (printable_ascii) return std::string(lmbcs);
  if (!converter_) converter_ = std::make_unique<Converter>();
  // Clears any state left in the shared converter by the previous conversion.
  ucnv_reset(converter_->Handle);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text(lmbcs.data(), static_cast<int32_t>(lmbcs.size()), converter_->Handle,
                          status);
  std::string out;
  // A failed conversion yields an empty string.
  if (U_FAILURE(status)) return out;
  text.toUTF8String(out);
  return out;
}

}  // namespace dxl
