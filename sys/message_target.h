// Progress messages from a worker to a window: a synchronous call that the
// windows queue onto their own thread, the command line turns into a
// progress line, and tests record.
#pragma once

#include <cstdint>

namespace sys {

constexpr unsigned WM_PREVIEW_SETPOS = 0x401;
constexpr unsigned WM_PREVIEW_SETRANGE = 0x402;
constexpr unsigned WM_PROGRESS_FOLDER_SETPOS = 0x403;
constexpr unsigned WM_PROGRESS_FOLDER_SETRANGE = 0x404;
constexpr unsigned WM_PROGRESS_ITEM_SETPOS = 0x405;
constexpr unsigned WM_PROGRESS_ITEM_SETRANGE = 0x406;
// Which database of the run is converted (wParam, from 0) of how many
// (lParam of the range), and the name of the folder begun: lParam points to
// its NUL-terminated UTF-8 text, valid only during the call.
constexpr unsigned WM_PROGRESS_DATABASE_SETPOS = 0x407;
constexpr unsigned WM_PROGRESS_DATABASE_SETRANGE = 0x408;
constexpr unsigned WM_PROGRESS_FOLDER_NAME = 0x409;
constexpr unsigned WM_TREE_LABEL_CLICKED = 0x496;

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Delivers the message and returns when the receiver has handled it.
  virtual void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

}  // namespace sys
