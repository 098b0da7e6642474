// The tick counter set by the test on Windows: the millisecond tick and the performance
// counter (in the system's own counts per second) replaced.
#include "console/scripted_ticks.h"

#include <atomic>

#include "platform/win32/system_calls.h"

namespace gw::console {
namespace {

std::atomic<std::uint64_t> g_tickMs{0};

ULONGLONG WINAPI ScriptedTickCount() { return g_tickMs.load(); }

BOOL WINAPI ScriptedCounter(LARGE_INTEGER* count) {
  LARGE_INTEGER perSecond{};
  QueryPerformanceFrequency(&perSecond);
  count->QuadPart = static_cast<LONGLONG>(g_tickMs.load() * perSecond.QuadPart / 1000);
  return TRUE;
}

}  // namespace

struct ScriptedTicks::Override {
  platform::SystemCallOverride<ULONGLONG(WINAPI*)()> ticks{platform::g_systemCalls.GetTickCount64,
                                                           &ScriptedTickCount};
  platform::SystemCallOverride<BOOL(WINAPI*)(LARGE_INTEGER*)> counter{
      platform::g_systemCalls.QueryPerformanceCounter, &ScriptedCounter};
};

ScriptedTicks::ScriptedTicks() : override_(std::make_unique<Override>()) {}
ScriptedTicks::~ScriptedTicks() = default;
void ScriptedTicks::SetMs(std::uint64_t milliseconds) { g_tickMs.store(milliseconds); }

}  // namespace gw::console
