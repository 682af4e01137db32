#include "app/version_text.h"

#include "app/lotus_notes_app.h"

namespace app {

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += " (";
  text += kProductTitle;
  text += ") " PELLITRANE_VERSION
          "\n"
          "Copyright (C) 2026 Pellitrane maintainers\n"
          "License Expat (MIT): <https://spdx.org/licenses/MIT.html>.\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.";
  return text;
}

std::string BugReportLine() { return std::string("Report bugs to <") + kBugReportAddress + ">."; }

}  // namespace app
