// Tests of the tick counter, pauses and the local calendar time against the real clock;
// each system's clock calls are faked in clock_linux_test.cpp and win32/clock_test.cpp.
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

TEST(Clock, SleepLastsAtLeastTheTime) {
  // A lower bound only: a sleep may always last longer, never shorter. Measured in
  // microseconds: Windows' millisecond tick advances in steps of its timer (10 to 16 ms),
  // so it may show a few milliseconds less than went by.
  const auto before = TickCountUs();
  SleepMs(20);
  EXPECT_GE(TickCountUs() - before, 20000u);
}

TEST(Clock, RealLocalTimeIsInRange) {
  const LocalTime now = CurrentLocalTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.dayOfWeek >= 0 && now.dayOfWeek <= 6);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
}

}  // namespace
}  // namespace gw::platform
