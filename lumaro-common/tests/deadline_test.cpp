#include "base/deadline.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(Deadline, WaitUntilStopsAtTheFirstTrueAnswer) {
  int calls = 0;
  EXPECT_TRUE(wait_until(Deadline::after(std::chrono::minutes(1)), [&] { return ++calls == 3; }, 1));
  EXPECT_EQ(calls, 3);
}

TEST(Deadline, PassedDeadlineAsksOnceAndFails) {
  int calls = 0;
  EXPECT_FALSE(wait_until(Deadline::after(std::chrono::milliseconds(0)), [&] { return ++calls > 100; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Deadline::after(std::chrono::milliseconds(-5)).left_ms(), 0u);
  EXPECT_TRUE(Deadline::after(std::chrono::milliseconds(0)).passed());
}

TEST(Deadline, LeftTimeFitsAWin32Wait) {
  // Never INFINITE (0xFFFFFFFF), however far away the deadline is.
  EXPECT_EQ(Deadline::after(std::chrono::hours(24 * 365)).left_ms(), 0xFFFFFFFEu);
  const uint32_t left = Deadline::after(std::chrono::minutes(1)).left_ms();
  EXPECT_GT(left, 0u);
  EXPECT_LE(left, 60000u);
}

}  // namespace
}  // namespace lumaro
