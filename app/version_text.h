// What every program of the package prints for --version, and where its
// help says bugs go.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Where bug reports go; the Debian package names the same maintainers.
inline constexpr const char* kBugReportAddress = "maintainers@pellitrane.example";

// The GNU form of --version: the program, the product and its version on
// the first line, then the copyright, the licence and the warranty lines.
// Ends without a line break.
std::string VersionText(std::string_view program);

// "Report bugs to <ADDRESS>.", the last line of every --help.
std::string BugReportLine();

}  // namespace app
