// Time on Windows: the tick counter, pauses and the local calendar time.
//
// Windows choices: the millisecond tick is GetTickCount64 (the design's tick count,
// without its 49-day wrap); microseconds come from the performance counter.
#include "platform/clock.h"

#include "platform/win32/system_calls.h"

namespace gw::platform {

std::uint64_t TickCountMs() { return g_systemCalls.GetTickCount64(); }

std::uint64_t TickCountUs() {
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER perSecond{};
    QueryPerformanceFrequency(&perSecond);
    return static_cast<std::uint64_t>(perSecond.QuadPart);
  }();
  LARGE_INTEGER now{};
  g_systemCalls.QueryPerformanceCounter(&now);
  const auto count = static_cast<std::uint64_t>(now.QuadPart);
  return count / frequency * 1000000u + count % frequency * 1000000u / frequency;
}

std::int64_t SecondsSince1970() {
  FILETIME now{};
  g_systemCalls.GetSystemTimeAsFileTime(&now);
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return (ticks - 116444736000000000LL) / 10000000;
}

void SleepMs(unsigned milliseconds) { g_systemCalls.Sleep(milliseconds); }

LocalTime CurrentLocalTime() {
  SYSTEMTIME now{};
  g_systemCalls.GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth,  now.wDay,    now.wDayOfWeek,
                   now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace gw::platform
