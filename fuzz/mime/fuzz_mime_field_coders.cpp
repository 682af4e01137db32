// libFuzzer target: see CheckFieldCoders in mime_fuzz_checks.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/mime/mime_fuzz_checks.h"

// A property the check reports as broken is printed to stderr and then aborts, which libFuzzer
// records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string error = mime_fuzz::CheckFieldCoders(data, size);
  if (!error.empty()) {
    std::fprintf(stderr, "property violated: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
