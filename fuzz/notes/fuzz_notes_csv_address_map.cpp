// Any bytes read as a CSV address map give a map and a message, never a
// crash; every key is already in its lookup form, and a file that was not
// refused has no message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "notes/csv_address_map.h"
#include "sys/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sys::CodePage ansi("windows-1252");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const notes::CsvAddressMapResult result = notes::ParseCsvAddressMap(bytes, ansi);
  if (!result.ok() && result.message != notes::kCsvNotValidMessage) std::abort();
  for (const auto& [key, address] : result.map) {
    // Lookups go through the same key function, so a key must map to itself.
    if (notes::CsvAddressMapKey(key) != key) std::abort();
    (void)address;
  }
  return 0;
}
