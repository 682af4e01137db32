// The last line of `pellitrane convert`: what the run came to, in one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct RunVerdict {
  bool Stopped = false;
  std::uint64_t DatabasesBegun = 0;
  std::uint64_t Databases = 0;
  std::vector<std::string> NotBegun;  // after a stop, in the order given
  std::uint64_t Errors = 0;
  std::uint64_t DocumentsWritten = 0;
};

// "Conversion completed.", "... completed with N errors; ...", "...
// stopped after i of N databases; not begun: ..." or "... failed: nothing
// could be converted ...".
std::string RunVerdictLine(const RunVerdict& verdict);

}  // namespace cli
