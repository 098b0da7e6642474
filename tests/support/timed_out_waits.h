// Makes every wait for a socket that the thread that made it makes through the platform
// layer end at once as timed out, and adds up how long those waits would have taken: how
// a test sees that an answer is awaited for minutes without waiting them.
//
//   test_support::TimedOutWaits waits;
//   ...  // a read that gives up after 480 s
//   EXPECT_GT(waits.WaitedMs(), 479000);
//
// Each system sees its waits in its own calls (Linux: poll with its time-out; Windows:
// WSAPoll in short slices, with the tick counter of that thread moved on by each slice).
// Waits without a limit are left alone. Other threads' waits go on as they are. One at a
// time; make it while no other thread uses the layer, as the system-call table is not
// locked.
#pragma once

#include <cstdint>

namespace test_support {

class TimedOutWaits {
 public:
  TimedOutWaits();
  ~TimedOutWaits();
  TimedOutWaits(const TimedOutWaits&) = delete;
  TimedOutWaits& operator=(const TimedOutWaits&) = delete;

  // The milliseconds of the waits that ended at once.
  std::uint64_t WaitedMs() const;
};

}  // namespace test_support
