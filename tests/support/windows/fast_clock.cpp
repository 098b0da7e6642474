// The monotonic clock run faster for a test, on Windows: GetTickCount64 and the
// performance counter.
#include "support/fast_clock.h"

#include <cstdint>

#include "platform/win32/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Set before the replacements go in, read by every thread afterwards.
std::int64_t g_factor = 1;
ULONGLONG g_startTick = 0;
LONGLONG g_startCount = 0;
decltype(g_systemCalls.GetTickCount64) g_realTick;
decltype(g_systemCalls.QueryPerformanceCounter) g_realCounter;

ULONGLONG WINAPI FastTick() {
  return g_startTick + (g_realTick() - g_startTick) * static_cast<ULONGLONG>(g_factor);
}

BOOL WINAPI FastCounter(LARGE_INTEGER* count) {
  if (!g_realCounter(count)) return FALSE;
  count->QuadPart = g_startCount + (count->QuadPart - g_startCount) * g_factor;
  return TRUE;
}

}  // namespace

FastClock::FastClock(int factor) {
  g_realTick = g_systemCalls.GetTickCount64;
  g_realCounter = g_systemCalls.QueryPerformanceCounter;
  g_factor = factor;
  g_startTick = g_realTick();
  LARGE_INTEGER now{};
  g_realCounter(&now);
  g_startCount = now.QuadPart;
  g_systemCalls.GetTickCount64 = &FastTick;
  g_systemCalls.QueryPerformanceCounter = &FastCounter;
}

FastClock::~FastClock() {
  g_systemCalls.GetTickCount64 = g_realTick;
  g_systemCalls.QueryPerformanceCounter = g_realCounter;
}

}  // namespace test_support
