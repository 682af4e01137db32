#include "cli/terminal.h"

#include <unistd.h>

namespace cli {

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace cli
