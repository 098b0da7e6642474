// Waits that end at once on Linux: poll of the recorded thread.
#include "support/timed_out_waits.h"

#include <atomic>
#include <thread>

#include "platform/unix/system_calls.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

decltype(g_systemCalls.poll) g_realPoll;
// The thread that made the helper. Only its polls are cut short.
std::thread::id g_thread;
std::atomic<std::uint64_t> g_waitedMs{0};

int TimedOutPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  // A negative timeout, which waits forever, and other threads' polls go to the real poll.
  // Otherwise 0 is returned at once, as if the wait timed out with nothing ready, and the timeout
  // is added to the total. For example, two polls of 250 ms make WaitedMs 500.
  if (timeoutMs < 0 || std::this_thread::get_id() != g_thread) {
    return g_realPoll(fds, count, timeoutMs);
  }
  g_waitedMs += static_cast<std::uint64_t>(timeoutMs);
  return 0;
}

}  // namespace

TimedOutWaits::TimedOutWaits() {
  g_thread = std::this_thread::get_id();
  // Reset on each construction, so a total covers only this helper's lifetime.
  g_waitedMs = 0;
  g_realPoll = g_systemCalls.poll;
  g_systemCalls.poll = &TimedOutPoll;
}

TimedOutWaits::~TimedOutWaits() { g_systemCalls.poll = g_realPoll; }

std::uint64_t TimedOutWaits::WaitedMs() const { return g_waitedMs.load(); }

}  // namespace test_support
