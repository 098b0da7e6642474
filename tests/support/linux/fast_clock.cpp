// The monotonic clock run faster for a test, on Linux: clock_gettime of CLOCK_MONOTONIC.
#include "support/fast_clock.h"

#include <cstdint>

#include "platform/unix/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// Set before the replacement goes in, read by every thread afterwards.
int g_factor = 1;
std::int64_t g_startNs = 0;
decltype(g_systemCalls.clock_gettime) g_realClock;

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

int FastMonotonic(clockid_t clock, struct timespec* time) {
  const int rc = g_realClock(clock, time);
  if (rc != 0 || clock != CLOCK_MONOTONIC) return rc;
  const std::int64_t fast = g_startNs + (Nanoseconds(*time) - g_startNs) * g_factor;
  time->tv_sec = static_cast<time_t>(fast / kNanosecondsPerSecond);
  time->tv_nsec = static_cast<long>(fast % kNanosecondsPerSecond);
  return 0;
}

}  // namespace

FastClock::FastClock(int factor) {
  g_realClock = g_systemCalls.clock_gettime;
  g_factor = factor;
  struct timespec now {};
  g_realClock(CLOCK_MONOTONIC, &now);
  g_startNs = Nanoseconds(now);
  g_systemCalls.clock_gettime = &FastMonotonic;
}

FastClock::~FastClock() { g_systemCalls.clock_gettime = g_realClock; }

}  // namespace test_support
