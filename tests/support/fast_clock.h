// Makes the platform layer's monotonic clock run faster, so that a test reaches a deadline
// of tens of seconds in a fraction of one, while real waits (a peer's pauses, poll) keep
// their real length.
//
//   test_support::FastClock fast(100);  // 30 s of the clock pass in 0.3 s
//
// The calendar clock is left alone. Each system speeds up its own monotonic calls (Linux:
// clock_gettime of CLOCK_MONOTONIC; Windows: GetTickCount64 and QueryPerformanceCounter).
// One at a time; make it before any other thread of the test uses the layer (a scripted
// server's thread), as the system-call table is not locked.
#pragma once

namespace test_support {

class FastClock {
 public:
  explicit FastClock(int factor);
  ~FastClock();
  FastClock(const FastClock&) = delete;
  FastClock& operator=(const FastClock&) = delete;
};

}  // namespace test_support
