/*
 * Picks the closing line of a convert run from a RunVerdict: a stop wins over any error count,
 * then zero errors gives "completed", then errors with no documents written gives "failed", else
 * "completed with" the errors.
 */
#include "cli/run_verdict.h"

namespace cli {
namespace {

// Singular only for exactly one: 1 gives "1 error", 0 gives "0 errors".
std::string Errors(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " error" : " errors");
}

}  // namespace

std::string RunVerdictLine(const RunVerdict& verdict) {
  if (verdict.Stopped) {
    std::string line = "Conversion stopped after " + std::to_string(verdict.DatabasesBegun) +
                       " of " + std::to_string(verdict.Databases) + " databases";
    for (size_t i = 0; i < verdict.NotBegun.size(); ++i)
      line += (i == 0 ? "; not begun: " : ", ") + verdict.NotBegun[i];
    return line + "; --resume converts the rest.";
  }
  if (verdict.Errors == 0) return "Conversion completed.";
  if (verdict.DocumentsWritten == 0)
    return "Conversion failed: nothing could be converted (" + Errors(verdict.Errors) +
           "; the lines above and the run log say why).";
  return "Conversion completed with " + Errors(verdict.Errors) +
         "; the problems report lists them.";
}

}  // namespace cli
