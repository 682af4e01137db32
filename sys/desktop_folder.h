// The user's desktop folder, where the run log goes by default.
#pragma once

#include <string>

namespace sys {

// $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR entry of
// ~/.config/user-dirs.dirs, else ~/Desktop; created when missing. The path
// has no trailing "/". Empty when no home folder is known.
std::string DesktopFolder();

}  // namespace sys
