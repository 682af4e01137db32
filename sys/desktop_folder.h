// The user's desktop folder, where the run log goes by default.
#pragma once

#include <string>

namespace sys {

// The desktop folder as `xdg-user-dir DESKTOP` names it: $XDG_DESKTOP_DIR
// when the session sets it, else the last XDG_DESKTOP_DIR entry of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), else ~/Desktop.
// No trailing "/". Empty when no home folder is known or when that folder
// does not exist: nothing here makes it, so a machine without a desktop
// gets no ~/Desktop from this program.
std::string DesktopFolder();

}  // namespace sys
