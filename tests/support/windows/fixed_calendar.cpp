// The calendar clock stopped on Windows: GetSystemTimeAsFileTime.
#include "support/fixed_calendar.h"

#include <atomic>

#include "platform/win32/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

// Saved by the constructor and put back by the destructor; FixedTime never calls it, so while the
// calendar is installed the real time is never read.
decltype(g_systemCalls.GetSystemTimeAsFileTime) g_realTime;
// Atomic so that Set on one thread and FixedTime on another do not race; until Set is called it
// stays 0, which reads as the start of 1970.
std::atomic<std::int64_t> g_seconds{0};

void WINAPI FixedTime(LPFILETIME time) {
  // Seconds since 1970 become 100-nanosecond ticks since 1601, e.g. Set(1) gives 10000000 +
  // kEpochDifference; the low 32 bits go to dwLowDateTime and the high 32 bits to dwHighDateTime.
  const auto ticks = static_cast<std::uint64_t>(g_seconds.load() * 10000000 + kEpochDifference);
  time->dwLowDateTime = static_cast<DWORD>(ticks);
  time->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

}  // namespace

FixedCalendar::FixedCalendar() {
  g_realTime = g_systemCalls.GetSystemTimeAsFileTime;
  // The real call is saved before the swap so that the destructor can restore it.
  g_systemCalls.GetSystemTimeAsFileTime = &FixedTime;
}

FixedCalendar::~FixedCalendar() { g_systemCalls.GetSystemTimeAsFileTime = g_realTime; }

// Takes effect at the next GetSystemTimeAsFileTime call on any thread.
void FixedCalendar::Set(std::int64_t secondsSince1970) { g_seconds = secondsSince1970; }

}  // namespace test_support
