/*
 * Checks that ProgressBar stays within a 16-bit range. A range that fits is sent unchanged. A
 * larger one is capped at 65535, and each position is scaled by the same factor.
 */
#include "engine/progress_bar.h"

#include <gtest/gtest.h>

#include "tests/support/recorders.h"

namespace {

using testing_support::SentMessage;

TEST(ProgressBar, SendsSmallRangesAsTheyAre) {
  testing_support::RecordingTarget target;
  engine::ProgressBar bar(sys::WM_PROGRESS_ITEM_SETRANGE, sys::WM_PROGRESS_ITEM_SETPOS);
  bar.SetRange(&target, 25);
  bar.SetPos(&target, 20);
  // Each entry is the message, then wParam, then lParam: the range travels in lParam and the
  // position in wParam.
  EXPECT_EQ(target.sent, (std::vector<SentMessage>{{0x406, 0, 25}, {0x405, 20, 0}}));
}

TEST(ProgressBar, ScalesRangesAboveSixteenBits) {
  testing_support::RecordingTarget target;
  engine::ProgressBar bar(sys::WM_PROGRESS_FOLDER_SETRANGE, sys::WM_PROGRESS_FOLDER_SETPOS);
  bar.SetRange(&target, 200000);
  bar.SetPos(&target, 100000);
  bar.SetPos(&target, 200000);
  // Here 100000 of 200000 scales to 100000 * 65535 / 200000 = 32767.5, which is truncated to
  // 32767, and the end maps to 65535.
  EXPECT_EQ(target.sent,
            (std::vector<SentMessage>{{0x404, 0, 65535}, {0x403, 32767, 0}, {0x403, 65535, 0}}));
}

TEST(ProgressBar, NoTargetIsFine) {
  engine::ProgressBar bar(sys::WM_PROGRESS_ITEM_SETRANGE, sys::WM_PROGRESS_ITEM_SETPOS);
  // A null target must not crash either call.
  bar.SetRange(nullptr, 3);
  bar.SetPos(nullptr, 1);
}

}  // namespace
