// A desktop that opens nothing, for the programs that drive the windows
// without a person (screenshots, benchmarks); with sys::SilentPrompter and
// sys::NoFileChooser no message box or dialog shows either.
#pragma once

#include <string>

#include "ui/desktop.h"

namespace ui {

class QuietDesktop : public Desktop {
 public:
  void OpenAddress(const std::string&) override {}
  void ShowAbout() override {}
  void Quit(int) override {}
};

}  // namespace ui
