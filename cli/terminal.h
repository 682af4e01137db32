// Small helpers for writing to the terminal.
#pragma once

#include <string>

namespace cli {

// True when standard output is a terminal (progress lines are redrawn).
bool StdoutIsTerminal();

}  // namespace cli
