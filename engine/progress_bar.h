// Progress sent to a window's bar through its range and position messages.
// Window bars hold 16-bit bounds, so a range above 65535 is scaled down,
// and positions with it, rather than cut.
#pragma once

#include <cstdint>
#include <string>

#include "sys/message_target.h"

namespace engine {

class ProgressBar {
 public:
  static constexpr std::uint64_t kMaxRange = 65535;

  ProgressBar(unsigned range_message, unsigned position_message)
      : range_message_(range_message), position_message_(position_message) {}

  // Sends the range 0..count (scaled when count is above 65535).
  void SetRange(sys::MessageTarget* target, std::uint64_t count);
  // Sends the position, scaled like the range.
  void SetPos(sys::MessageTarget* target, std::uint64_t position);

 private:
  unsigned range_message_;
  unsigned position_message_;
  std::uint64_t count_ = 0;
};

// Tells `target` (when there is one) the name of the folder begun.
void SendFolderName(sys::MessageTarget* target, const std::string& name);

// Tells `target` (when there is one) that database `index` (from 0) of the
// run is begun; with `count`, first how many the run has.
void SendDatabaseBegun(sys::MessageTarget* target, std::uint64_t index);
void SendDatabaseCount(sys::MessageTarget* target, std::uint64_t count);

}  // namespace engine
