// What the windows ask of the desktop and of the application: open an
// address with the desktop's handler, show the about box, end the program.
#pragma once

#include <string>

namespace ui {

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual void OpenAddress(const std::string& address) = 0;
  virtual void ShowAbout() = 0;
  // Ends the application with `status` once the current event is handled.
  virtual void Quit(int status) = 0;
};

}  // namespace ui
