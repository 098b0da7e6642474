// The calendar clock stopped on Linux: clock_gettime of CLOCK_REALTIME.
#include "support/fixed_calendar.h"

#include <atomic>

#include "platform/unix/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Saved when the calendar is made. Every clock other than CLOCK_REALTIME still goes to it, so the
// monotonic clock keeps running.
decltype(g_systemCalls.clock_gettime) g_realClock;
// Atomic so that Set on the test thread and reads on other threads do not race. It is not reset by
// the constructor, so it holds the last value Set.
std::atomic<std::int64_t> g_seconds{0};

int FixedTime(clockid_t clock, struct timespec* time) {
  if (clock != CLOCK_REALTIME) return g_realClock(clock, time);
  time->tv_sec = static_cast<time_t>(g_seconds.load());
  // The stopped calendar always reads whole seconds.
  time->tv_nsec = 0;
  return 0;
}

}  // namespace

FixedCalendar::FixedCalendar() {
  g_realClock = g_systemCalls.clock_gettime;
  g_systemCalls.clock_gettime = &FixedTime;
}

FixedCalendar::~FixedCalendar() { g_systemCalls.clock_gettime = g_realClock; }

void FixedCalendar::Set(std::int64_t secondsSince1970) { g_seconds = secondsSince1970; }

}  // namespace test_support
