// Any text given to mkdb either builds a store or is refused with a
// DescriptionError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ln/store_builder.h"
#include "sys/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sys::TempFolder folder;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    // "file" attachments resolve inside the empty temporary folder.
    ln::BuildStoreFromText(text, folder.Path() + "fuzz.nsf", folder.Path());
  } catch (const ln::DescriptionError&) {
  }
  return 0;
}
