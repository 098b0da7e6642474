// The multi-threaded load test started from the command line.
#pragma once

#include <cstdint>

#include "conntest/connection_test_exchange.h"

namespace gw::conntest {

// Watches the ping test without changing it (the terminal's progress line and summary).
class PingObserver {
 public:
  virtual ~PingObserver() = default;
  // Before the threads start.
  virtual void Started() = 0;
  // From every ping thread after each exchange: why it failed (None: a correct answer)
  // and how many microseconds it took.
  virtual void ExchangeDone(TestFailure failure, std::uint64_t microseconds) = 0;
  // After the runner has stopped waiting for its threads.
  virtual void Stopped() = 0;
};

// Runs numThreads threads of test exchanges until the user presses OK (or Ctrl-C or
// SIGTERM come, which end the test as OK does), then stops them:
// while threads are active it pauses 500 ms, at most 40 times; threads still inside an
// exchange after that are left to end with the process. `observer` (null: none) watches
// this run; it must outlive the threads, which may still report after Stopped when the
// runner gave up on them.
void RunPingTest(int maxSizeIn, int maxReturnSize, int numThreads,
                 PingObserver* observer = nullptr);
void RunPingTestAs(const char* userName, const char* password, int maxSizeIn,
                   int maxReturnSize, int numThreads, PingObserver* observer = nullptr);

// Threads of the ping test that have started and not yet ended.
int ActivePingThreads();

// Waits until no ping thread is left, at most `timeoutMs`; true when none is left.
bool WaitForPingThreads(unsigned timeoutMs);

}  // namespace gw::conntest
