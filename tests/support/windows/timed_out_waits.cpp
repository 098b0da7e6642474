// Waits that end at once on Windows: WSAPoll of the recorded thread returns at once and
// moves that thread's tick counter on by its slice, so the layer's deadline passes.
#include "support/timed_out_waits.h"

#include <atomic>
#include <thread>

#include "platform/win32/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

decltype(g_systemCalls.WSAPoll) g_realPoll;
decltype(g_systemCalls.GetTickCount64) g_realTick;
std::thread::id g_thread;
std::atomic<std::uint64_t> g_waitedMs{0};

bool Recorded() { return std::this_thread::get_id() == g_thread; }

int WSAAPI TimedOutPoll(LPWSAPOLLFD sockets, ULONG count, INT timeoutMs) {
  if (timeoutMs < 0 || !Recorded()) return g_realPoll(sockets, count, timeoutMs);
  g_waitedMs += static_cast<std::uint64_t>(timeoutMs);
  return 0;
}

ULONGLONG WINAPI MovedTick() { return g_realTick() + (Recorded() ? g_waitedMs.load() : 0); }

}  // namespace

TimedOutWaits::TimedOutWaits() {
  g_thread = std::this_thread::get_id();
  g_waitedMs = 0;
  g_realPoll = g_systemCalls.WSAPoll;
  g_realTick = g_systemCalls.GetTickCount64;
  g_systemCalls.WSAPoll = &TimedOutPoll;
  g_systemCalls.GetTickCount64 = &MovedTick;
}

TimedOutWaits::~TimedOutWaits() {
  g_systemCalls.WSAPoll = g_realPoll;
  g_systemCalls.GetTickCount64 = g_realTick;
}

std::uint64_t TimedOutWaits::WaitedMs() const { return g_waitedMs.load(); }

}  // namespace test_support
