// Tests of the tick counter, pauses and the local calendar time on Linux, with the clock
// calls faked through the system-call table.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// The fake reports 12 s and 345999999 ns and 12345 ms is expected, so TickCountMs multiplies the
// seconds by 1000 and drops the part below a millisecond instead of rounding it up to 12346.
TEST(Clock, TickCountIsTheMonotonicClockInMilliseconds) {
  // The fakes capture nothing, so what they see is kept in static variables.
  static clockid_t askedFor;
  SystemCallOverride fixed(g_systemCalls.clock_gettime, [](clockid_t clock, struct timespec* time) {
    askedFor = clock;
    time->tv_sec = 12;
    time->tv_nsec = 345999999;
    return 0;
  });
  EXPECT_EQ(TickCountMs(), 12345u);
  // The monotonic clock is the one that setting the calendar time cannot step.
  EXPECT_EQ(askedFor, CLOCK_MONOTONIC);
}

TEST(Clock, SecondsSince1970IsTheCalendarClock) {
  static clockid_t askedFor;
  SystemCallOverride fixed(g_systemCalls.clock_gettime, [](clockid_t clock, struct timespec* time) {
    askedFor = clock;
    time->tv_sec = 1700000000;
    time->tv_nsec = 999999999;
    return 0;
  });
  // The 999999999 nanoseconds are dropped, not rounded into the next second.
  EXPECT_EQ(SecondsSince1970(), 1700000000);
  EXPECT_EQ(askedFor, CLOCK_REALTIME);
}

TEST(Clock, SecondsSince1970OfAFailedClockIsZero) {
  SystemCallOverride failed(g_systemCalls.clock_gettime, [](clockid_t, struct timespec*) {
    // errno is set as a real failure would set it; the result is 0, not an error value.
    errno = EINVAL;
    return -1;
  });
  EXPECT_EQ(SecondsSince1970(), 0);
}

TEST(Clock, SleepGoesOnAfterAnInterruption) {
  static int calls;
  static struct timespec asked[2];
  // Reset on each run, because a static keeps its value when the test is repeated.
  calls = 0;
  SystemCallOverride interrupted(
      g_systemCalls.nanosleep, [](const struct timespec* duration, struct timespec* left) {
        asked[calls] = *duration;
        if (calls++ == 0) {
          left->tv_sec = 0;
          left->tv_nsec = 250000000;
          errno = EINTR;
          return -1;
        }
        return 0;
      });
  // 1750 ms is asked for as 1 s and 750000000 ns. The first call is interrupted with 250 ms left,
  // so SleepMs must ask for exactly that remainder, not the whole time again and not nothing.
  SleepMs(1750);
  ASSERT_EQ(calls, 2);
  EXPECT_EQ(asked[0].tv_sec, 1);
  EXPECT_EQ(asked[0].tv_nsec, 750000000);
  EXPECT_EQ(asked[1].tv_sec, 0);
  EXPECT_EQ(asked[1].tv_nsec, 250000000);
}

TEST(Clock, LocalTimeFieldsFromTheCalendar) {
  SystemCallOverride calendar(g_systemCalls.localtime_r, [](const time_t*, struct tm* parts) {
    *parts = {};
    // struct tm counts years from 1900, months from 0 and weekdays from Sunday as 0, so
    // CurrentLocalTime adds 1900 to the year and 1 to the month and keeps the other fields.
    parts->tm_year = 126;
    parts->tm_mon = 11;
    parts->tm_mday = 4;
    parts->tm_wday = 4;
    parts->tm_hour = 18;
    parts->tm_min = 49;
    parts->tm_sec = 35;
    return parts;
  });
  const LocalTime now = CurrentLocalTime();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 12);
  EXPECT_EQ(now.day, 4);
  EXPECT_EQ(now.dayOfWeek, 4);
  EXPECT_EQ(now.hour, 18);
  EXPECT_EQ(now.minute, 49);
  EXPECT_EQ(now.second, 35);
}

TEST(Clock, LocalTimeFailureGivesTheEpoch) {
  SystemCallOverride broken(g_systemCalls.localtime_r,
                            [](const time_t*, struct tm*) -> struct tm* { return nullptr; });
  // When localtime_r fails, the fields of time zero are given; its weekday 4 counts from Sunday as
  // 0.
  const LocalTime now = CurrentLocalTime();
  EXPECT_EQ(now.year, 1970);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.dayOfWeek, 4);
}

}  // namespace
}  // namespace gw::platform
