// The monotonic clock run faster for a test.
#include "support/fast_clock.h"

#include <cstdint>

namespace test_support {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// Set before the override goes in, read by every thread afterwards.
int g_factor = 1;
std::int64_t g_startNs = 0;

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

std::int64_t RealMonotonicNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanoseconds(now);
}

int FastMonotonic(clockid_t clock, struct timespec* time) {
  const int rc = ::clock_gettime(clock, time);
  if (rc != 0 || clock != CLOCK_MONOTONIC) return rc;
  const std::int64_t fast = g_startNs + (Nanoseconds(*time) - g_startNs) * g_factor;
  time->tv_sec = static_cast<time_t>(fast / kNanosecondsPerSecond);
  time->tv_nsec = static_cast<long>(fast % kNanosecondsPerSecond);
  return 0;
}

// The start is taken before the override goes in.
int Prepare(int factor) {
  g_factor = factor;
  g_startNs = RealMonotonicNs();
  return factor;
}

}  // namespace

FastClock::FastClock(int factor)
    : override_((Prepare(factor), gw::platform::g_systemCalls.clock_gettime), &FastMonotonic) {}

}  // namespace test_support
