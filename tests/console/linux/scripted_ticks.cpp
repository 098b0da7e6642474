// The tick counter set by the test on Linux: clock_gettime replaced.
#include "console/scripted_ticks.h"

#include <atomic>

#include "platform/unix/system_calls.h"

namespace gw::console {
namespace {

// Milliseconds that ScriptedClock reports. It is atomic so that a read on another thread sees each
// SetMs value without a lock.
std::atomic<std::uint64_t> g_tickMs{0};

// Splits the milliseconds into seconds and nanoseconds; for example, 2500 ms gives tv_sec 2 and
// tv_nsec 500000000. The clock id is ignored, so every clock reads the same value, and the call
// always reports success.
int ScriptedClock(clockid_t, struct timespec* time) {
  const std::uint64_t now = g_tickMs.load();
  time->tv_sec = static_cast<time_t>(now / 1000);
  time->tv_nsec = static_cast<long>(now % 1000) * 1000000L;
  return 0;
}

}  // namespace

// The replacement lives inside override_, so it lasts exactly as long as the ScriptedTicks object.
struct ScriptedTicks::Override {
  platform::SystemCallOverride<int (*)(clockid_t, struct timespec*)> clock{
      platform::g_systemCalls.clock_gettime, &ScriptedClock};
};

ScriptedTicks::ScriptedTicks() : override_(std::make_unique<Override>()) {}
ScriptedTicks::~ScriptedTicks() = default;
void ScriptedTicks::SetMs(std::uint64_t milliseconds) { g_tickMs.store(milliseconds); }

}  // namespace gw::console
