/*
 * Sends progress to a window's bar. SetRange stores the count and sends a range capped at 65535.
 * SetPos scales each position by that stored count, so SetRange must come first. The free helpers
 * pass the folder name and database count or index on, and only when a target exists.
 */
#include "engine/progress_bar.h"

namespace engine {

void ProgressBar::SetRange(sys::MessageTarget* target, std::uint64_t count) {
  // Stored even without a target, so a later SetPos still scales by it.
  count_ = count;
  if (!target) return;
  std::uint64_t high = count > kMaxRange ? kMaxRange : count;
  target->Send(range_message_, 0, static_cast<std::intptr_t>(high));
}

void ProgressBar::SetPos(sys::MessageTarget* target, std::uint64_t position) {
  if (!target) return;
  // For example, a count of 131070 turns position 65535 into 65535 * 65535 / 131070 = 32767 after
  // integer division.
  std::uint64_t scaled = count_ > kMaxRange ? position * kMaxRange / count_ : position;
  target->Send(position_message_, static_cast<std::uintptr_t>(scaled), 0);
}

void SendFolderName(sys::MessageTarget* target, const std::string& name) {
  if (target)
    target->Send(sys::WM_PROGRESS_FOLDER_NAME, 0, reinterpret_cast<std::intptr_t>(name.c_str()));
}

void SendDatabaseBegun(sys::MessageTarget* target, std::uint64_t index) {
  if (target) target->Send(sys::WM_PROGRESS_DATABASE_SETPOS, static_cast<std::uintptr_t>(index), 0);
}

void SendDatabaseCount(sys::MessageTarget* target, std::uint64_t count) {
  if (target)
    target->Send(sys::WM_PROGRESS_DATABASE_SETRANGE, 0, static_cast<std::intptr_t>(count));
}

}  // namespace engine
